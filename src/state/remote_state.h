#pragma once

#include "state/remote_config.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

class PreferenceState;

// The remote configuration in force: the cached document of the last run, then the
// fetched one once it is stored. Its signal fires when AppState notifies.
class RemoteState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of AppState.")
    Q_PROPERTY(bool updateRequired READ updateRequired NOTIFY remoteChanged)
    Q_PROPERTY(QString updateTitle READ updateTitle CONSTANT)
    Q_PROPERTY(QString updateScreenText READ updateScreenText NOTIFY remoteChanged)
    Q_PROPERTY(QString updateUrl READ updateUrl NOTIFY remoteChanged)
    Q_PROPERTY(bool hasUpdateNotice READ hasUpdateNotice NOTIFY remoteChanged)
    Q_PROPERTY(QString updateNotice READ updateNotice NOTIFY remoteChanged)
public:
    // The largest document accepted: a configuration is a few hundred bytes.
    static constexpr qint64 maxDocumentBytes = 1024 * 1024;

    explicit RemoteState(QObject* parent = nullptr);

    const RemoteConfig& remote() const { return _remote; }
    // Applies the cached document of the last run, when there is one.
    void applyCached(const std::optional<QString>& text);
    // Fetches a fresh document; when it is not empty and the store keeps it, it
    // replaces the configuration and the result is true. Otherwise nothing changes
    // (the previous configuration and the cache stay). Never fails.
    QCoro::Task<bool> refresh(QPointer<PreferenceState> preferences);
    bool refreshing() const { return _refreshesRunning > 0; }
    // Emits the signal of the change made since the last call.
    void flush();

    bool updateRequired() const;
    static QString updateTitle() { return RemoteConfig::updateTitle(); }
    QString updateScreenText() const { return _remote.updateScreenText(); }
    QString updateUrl() const { return _remote.updateUrl; }
    bool hasUpdateNotice() const;
    QString updateNotice() const;

signals:
    void remoteChanged();

private:
    void setRemote(RemoteConfig remote);

    RemoteConfig _remote = RemoteConfig::defaults();
    int _refreshesRunning = 0;
    bool _pending = false;
};

} // namespace kivo
