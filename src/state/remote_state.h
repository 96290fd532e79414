#pragma once

#include "base/property_signal.h"
#include "state/remote_config.h"

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

class PreferenceState;

// The remote configuration in force: the cached document of the last run, then the
// fetched one once it is stored (in the preferences' store).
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

    explicit RemoteState(const PreferenceState* preferences, QObject* parent = nullptr);

    const RemoteConfig& remote() const { return _remote.value(); }
    // Applies the cached document of the last run, when there is one.
    void applyCached(const std::optional<QString>& text);
    // Fetches a fresh document; when it is not empty and the store keeps it, it
    // replaces the configuration and the result is true. Otherwise nothing changes
    // (the previous configuration and the cache stay). Never fails. A stored
    // document ends with changed().
    QCoro::Task<bool> refresh();
    bool refreshing() const { return _refreshesRunning > 0; }
    QBindable<RemoteConfig> bindableRemote() { return &_remote; }

    bool updateRequired() const;
    static QString updateTitle() { return RemoteConfig::updateTitle(); }
    QString updateScreenText() const { return remote().updateScreenText(); }
    QString updateUrl() const { return remote().updateUrl; }
    bool hasUpdateNotice() const;
    QString updateNotice() const;

signals:
    // After a refresh that stored a document, following remoteChanged (when it differs).
    void changed();
    void remoteChanged();

private:
    QPointer<const PreferenceState> _preferences;
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(RemoteState, RemoteConfig, _remote, RemoteConfig::defaults())
    QPropertyNotifier _remoteSignal = signalOnChange(_remote, this, &RemoteState::remoteChanged);
    int _refreshesRunning = 0;
};

} // namespace kivo
