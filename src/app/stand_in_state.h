#pragma once

#include <QObject>
#include <QString>

namespace kivo {

// Temporary: stands where AppState will be, with only what the root chooser, the shell
// and the catalogue status read. It opens the shell for the demo profile and the
// first-run screen otherwise.
class StandInState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(int rootScreen READ rootScreen NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasChannelsOrMovies READ hasChannelsOrMovies NOTIFY changed)
    Q_PROPERTY(QString updateUrl READ updateUrl CONSTANT)
public:
    explicit StandInState(bool demo, QObject* parent = nullptr) : QObject(parent), _demo(demo) {}

    bool ready() const { return _ready; }
    int rootScreen() const { return !_ready ? 0 : _demo ? 3 : 2; }
    bool loading() const { return false; }
    QString error() const { return {}; }
    bool hasChannelsOrMovies() const { return false; }
    QString updateUrl() const { return {}; }

    Q_INVOKABLE void init() {
        _ready = true;
        emit changed();
    }
    Q_INVOKABLE void loadCatalog() {}

signals:
    void changed();

private:
    bool _demo = false;
    bool _ready = false;
};

} // namespace kivo
