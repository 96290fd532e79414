#pragma once

#include "state/preferences.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kivo {

// The subtitle preferences and the store they live in. The setters write the store
// (a failed write is ignored); their signals fire when AppState notifies. QML
// changes them through AppState's properties of the same names.
class PreferenceState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of AppState.")
    Q_PROPERTY(bool autoSubtitles READ autoSubtitles NOTIFY autoSubtitlesChanged)
    Q_PROPERTY(QString subtitleLang READ subtitleLang NOTIFY subtitleLangChanged)
    Q_PROPERTY(double subtitleScale READ subtitleScale NOTIFY subtitleScaleChanged)
public:
    explicit PreferenceState(QObject* parent = nullptr);
    ~PreferenceState() override;

    // Opens the store and reads the three values (defaults for absent ones).
    void open();
    // The store; none before open.
    Preferences* store() const { return _store.get(); }

    bool autoSubtitles() const { return _autoSubtitles; }
    QString subtitleLang() const { return _subtitleLang; }
    double subtitleScale() const { return _subtitleScale; }
    void setAutoSubtitles(bool value);
    void setSubtitleLang(const QString& value);
    void setSubtitleScale(double value);
    // Emits the signals of the changes made since the last call.
    void flush();

signals:
    void autoSubtitlesChanged();
    void subtitleLangChanged();
    void subtitleScaleChanged();

private:
    enum Change : quint32 { AutoSubtitlesChange = 1, SubtitleLangChange = 2, SubtitleScaleChange = 4 };
    template <typename T> void assign(T& field, T value, Change change) {
        if (field == value)
            return;
        field = std::move(value);
        _pending |= change;
    }

    std::unique_ptr<Preferences> _store;
    bool _autoSubtitles = true;
    QString _subtitleLang = QStringLiteral("en");
    double _subtitleScale = 1.0;
    quint32 _pending = 0;
};

} // namespace kivo
