#include "state/remote_state.h"

#include "base/build_settings.h"
#include "net/http_client.h"
#include "state/preference_state.h"

namespace kivo {

using namespace std::chrono_literals;

RemoteState::RemoteState(const PreferenceState* preferences, QObject* parent)
    : QObject(parent), _preferences(preferences) {}

void RemoteState::applyCached(const std::optional<QString>& text) {
    if (text)
        _remote = RemoteConfig::parse(*text);
}

QCoro::Task<bool> RemoteState::refresh() {
    const QPointer<RemoteState> self(this);
    ++_refreshesRunning;
    // Its own client: the remote configuration has shorter time-outs and no headers.
    const QPointer<HttpClient> http = new HttpClient(
        HttpOptions{
            .connectTimeout = 6s, .receiveTimeout = 6s, .deadline = 15s, .maxBytes = maxDocumentBytes},
        this);
    std::optional<QString> body;
    try {
        // Awaited as a named task: g++ 12 mishandles an await inside a larger expression.
        QCoro::Task<HttpResponse> fetch = http->get(QUrl(settings::remoteConfigUrl()));
        const HttpResponse response = co_await std::move(fetch);
        body = QString::fromUtf8(response.body);
    } catch (...) {
        // No connection, a time-out, an error status or an oversized answer: the
        // configuration we had stays.
    }
    if (!self)
        co_return false;
    --_refreshesRunning;
    if (http)
        http->deleteLater();
    if (!body || body->isEmpty() || !_preferences || !_preferences->store())
        co_return false;
    // Stored first: a document that did not reach the cache would not apply at the
    // next start, so it does not apply now either.
    if (!_preferences->store()->setText(Preferences::remoteConfigKey, *body))
        co_return false;
    _remote = RemoteConfig::parse(*body);
    emit changed();
    co_return true;
}

bool RemoteState::updateRequired() const {
    return remote().retires(settings::appBuildNumber);
}

bool RemoteState::hasUpdateNotice() const {
    return remote().hasNotice(settings::appBuildNumber);
}

QString RemoteState::updateNotice() const {
    return hasUpdateNotice() ? remote().noticeText() : QString();
}

} // namespace kivo
