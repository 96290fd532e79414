#include "player/mpv_client.h"

#include "player/mpv_library.h"
#include "player/mpv_node.h"

#include <QMetaObject>
#include <QPointer>
#include <clocale>
#include <optional>
#include <vector>

namespace kivo {

// Suspends a coroutine until mpv answers the request with this number.
struct MpvClient::ReplyAwaiter {
    MpvClient* client;
    quint64 request;
    std::shared_ptr<LoadWait> load;
    int result = 0;
    std::coroutine_handle<> waiter;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> suspended) {
        waiter = suspended;
        client->_pending[request] = Pending{this, load};
    }
    int await_resume() const noexcept { return result; }
};

struct MpvClient::LoadWait {
    std::optional<qint64> entry; // mpv's playlist entry, from its answer to "loadfile"
    bool started = false;
    bool finished = false;
    int result = 0;
    std::coroutine_handle<> waiter;
};

// Suspends a coroutine until the file it asked for has loaded (or failed).
struct MpvClient::LoadAwaiter {
    std::shared_ptr<LoadWait> load;

    bool await_ready() const noexcept { return load->finished; }
    void await_suspend(std::coroutine_handle<> waiter) { load->waiter = waiter; }
    int await_resume() const noexcept { return load->result; }
};

namespace {

constexpr const char* kNoHiddenReconnects = "reconnect=0,reconnect_streamed=0,reconnect_on_network_error=0";

} // namespace

// A playlist that cannot be reloaded, or stays unchanged for five reloads, ends the stream.
// What a stream may pull in by itself (HLS variants, segments and keys, DASH parts) is held
// to network protocols: a provider's playlist naming "file:///home/…/x.ts" must not make the
// player read the viewer's files. "crypto" opens its inner address through the same list,
// and "data" carries bytes written into the playlist itself. Only a playlist the viewer
// chose on disk may name files beside it.
QString MpvClient::demuxerOptions(Reach reach) {
    const QString protocols = reach == Reach::LocalFiles
                                  ? QStringLiteral("file,http,https,tcp,tls,crypto,data,httpproxy,rtmp,rtmps,"
                                                   "rtsp,rtp,srtp,udp")
                                  : QStringLiteral("http,https,tcp,tls,crypto,data,httpproxy,rtmp,rtmps,rtsp,"
                                                   "rtp,srtp,udp");
    return QStringLiteral("reconnect=0,reconnect_streamed=0,reconnect_on_network_error=0,max_reload=2,"
                          "m3u8_hold_counters=5,protocol_whitelist=[") +
           protocols + QLatin1Char(']');
}

namespace {

mpv_handle* createHandle(const MpvClient::Options& options) {
    // mpv refuses to start when the decimal separator of the locale is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = mpv().create();
    if (!handle)
        qFatal("libmpv could not be created");
    const auto option = [handle](const char* name, const char* value) {
        mpv().set_option_string(handle, name, value);
    };
    option("config", "no");
    option("terminal", "no");
    option("input-default-bindings", "no");
    option("input-vo-keyboard", "no");
    option("osc", "no");
    option("ytdl", "no");
    option("idle", "yes");
    // Keep the last frame at the end so that eof-reached is reported.
    option("keep-open", "yes");
    // Only subtitle files handed over explicitly are loaded.
    option("sub-auto", "no");
    // Text subtitles are drawn by the video surface from "sub-text".
    option("sub-visibility", "no");
    option("vo", options.videoOutput ? "libmpv" : "null");
    if (!options.audioOutput)
        option("ao", "null");
    // A computer whose audio device cannot be opened plays in silence as if it had one:
    // otherwise mpv drops the audio track, and the player shows none in use.
    option("audio-fallback-to-null", "yes");
    option("audio-display", "no");
    // The player's own reconnection of live streams is the only retry loop: a lost or
    // stalled source must reach it within seconds, not hide behind mpv's and FFmpeg's
    // loops (60 s read time-out, reconnecting HTTP reads, a thousand reloads of a frozen
    // HLS playlist) while the screen stays black.
    option("network-timeout", "10");
    option("stream-lavf-o", kNoHiddenReconnects);
    // Network only unless a file asks for more (see DesktopPlayer::_load).
    option("demuxer-lavf-o", MpvClient::demuxerOptions(MpvClient::Reach::Network).toUtf8().constData());
    if (mpv().initialize(handle) < 0)
        qFatal("libmpv could not be initialised");
    return handle;
}

} // namespace

MpvClient::MpvClient(Options options, EventHandler handler)
    : _mpv(createHandle(options)), _handler(std::move(handler)) {
    mpv().set_wakeup_callback(_mpv, &MpvClient::_wakeup, this);
}

MpvClient::~MpvClient() {
    close();
    mpv().terminate_destroy(_mpv);
}

void MpvClient::close() {
    if (_closed)
        return;
    _closed = true;
    mpv().set_wakeup_callback(_mpv, nullptr, nullptr);
    // One at a time, each taken out before it resumes: a resumed coroutine may
    // run on into anything, but it can no longer add a waiter.
    while (!_pending.empty()) {
        const auto it = _pending.begin();
        ReplyAwaiter* awaiter = it->second.awaiter;
        _pending.erase(it);
        awaiter->result = closed;
        awaiter->waiter.resume();
    }
    while (!_loads.isEmpty()) {
        const std::shared_ptr<LoadWait> load = _loads.takeFirst();
        load->finished = true;
        load->result = closed;
        if (load->waiter)
            load->waiter.resume();
    }
}

// Called by mpv on one of its own threads: only post a queued call.
void MpvClient::_wakeup(void* context) {
    auto* self = static_cast<MpvClient*>(context);
    if (self->_drainQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(self, &MpvClient::_drainEvents, Qt::QueuedConnection);
}

void MpvClient::_drainEvents() {
    _drainQueued = false;
    while (!_closed) {
        const mpv_event* event = mpv().wait_event(_mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE) {
            // The queue is empty: the handler hears so. mpv hands out log lines only
            // once no other event waits, so only now are the lines logged before an
            // event all in.
            _handler(mpv_event{.event_id = MPV_EVENT_NONE});
            return;
        }
        if (!_dispatch(*event))
            return;
    }
}

bool MpvClient::_dispatch(const mpv_event& event) {
    // A resumed coroutine or the handler may end up destroying this client.
    const QPointer<MpvClient> self(this);
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY:
        _resumeReply(event);
        return bool(self);
    case MPV_EVENT_START_FILE: {
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        const qint64 entry = start ? start->playlist_entry_id : -1;
        for (const std::shared_ptr<LoadWait>& load : std::as_const(_loads))
            load->started = load->started || load->entry == entry;
        _handler(event);
        // "loadfile replace" dropped the older entries before mpv got to them.
        return self && _finishLoads([entry](const LoadWait& load) {
                   return !load.started && load.entry && *load.entry < entry;
               });
    }
    case MPV_EVENT_FILE_LOADED:
        _handler(event);
        return self && _finishLoads([](const LoadWait& load) { return load.started; });
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        const qint64 entry = end ? end->playlist_entry_id : -1;
        _handler(event);
        return self &&
               _finishLoads([entry](const LoadWait& load) { return load.started || load.entry == entry; });
    }
    default:
        _handler(event);
        return bool(self);
    }
}

void MpvClient::_resumeReply(const mpv_event& event) {
    if (!_pending.contains(event.reply_userdata))
        return;
    const QPointer<MpvClient> self(this);
    // Still listed while the signal runs: a client destroyed by a listener resumes it on closing.
    emit answered(event.reply_userdata);
    if (!self)
        return;
    const auto it = _pending.find(event.reply_userdata);
    if (it == _pending.end())
        return;
    const Pending pending = it->second;
    _pending.erase(it);
    // Known before any later event: mpv starts the entry only after it answered.
    if (pending.load && event.event_id == MPV_EVENT_COMMAND_REPLY && event.data && event.error >= 0) {
        const auto* reply = static_cast<const mpv_event_command*>(event.data);
        const QVariant entry =
            mpvNodeToVariant(reply->result).toMap().value(QStringLiteral("playlist_entry_id"));
        if (entry.isValid())
            pending.load->entry = entry.toLongLong();
    }
    pending.awaiter->result = event.error;
    pending.awaiter->waiter.resume();
}

bool MpvClient::_finishLoads(const std::function<bool(const LoadWait&)>& done) {
    const QPointer<MpvClient> self(this);
    // One at a time: what a resumed load sets off may destroy the client, which
    // then resumes those still in the list.
    for (qsizetype i = 0; self && i < _loads.size();) {
        if (!done(*_loads[i])) {
            ++i;
            continue;
        }
        const std::shared_ptr<LoadWait> load = _loads.takeAt(i);
        load->finished = true;
        if (load->waiter)
            load->waiter.resume();
    }
    return bool(self);
}

// Arguments are named locals before co_await: g++ 12 destroys temporaries
// inside a co_await expression twice.
QCoro::Task<int> MpvClient::command(QStringList args) {
    return _request(std::move(args), nullptr);
}

QCoro::Task<int> MpvClient::_request(QStringList args, std::shared_ptr<LoadWait> load) {
    if (_closed)
        co_return closed;
    QList<QByteArray> utf8;
    for (const QString& arg : args)
        utf8.append(arg.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& arg : utf8)
        argv.push_back(arg.constData());
    argv.push_back(nullptr);
    const quint64 request = _nextRequest++;
    const int queued = mpv().command_async(_mpv, request, argv.data());
    if (queued < 0)
        co_return queued;
    // A named awaiter: it must live in the coroutine frame while mpv answers.
    ReplyAwaiter reply{this, request, std::move(load)};
    const int result = co_await reply;
    co_return result;
}

QCoro::Task<int> MpvClient::setProperty(QString name, QString value) {
    if (_closed)
        co_return closed;
    const quint64 request = _nextRequest++;
    const QByteArray utf8 = value.toUtf8();
    const char* data = utf8.constData();
    const int queued =
        mpv().set_property_async(_mpv, request, name.toUtf8().constData(), MPV_FORMAT_STRING, &data);
    if (queued < 0)
        co_return queued;
    ReplyAwaiter reply{this, request, nullptr};
    const int result = co_await reply;
    co_return result;
}

QCoro::Task<int> MpvClient::load(QStringList args) {
    if (_closed)
        co_return closed;
    auto wait = std::make_shared<LoadWait>();
    _loads.append(wait);
    args.prepend(QStringLiteral("loadfile"));
    const int queued = co_await _request(args, wait);
    if (queued == closed)
        co_return closed; // close() has dropped the wait already
    if (queued < 0) {
        _loads.removeOne(wait);
        co_return queued;
    }
    LoadAwaiter loaded{wait};
    const int result = co_await loaded;
    co_return result;
}

QCoro::Task<int> MpvClient::stop() {
    QStringList args;
    args.append(QStringLiteral("stop"));
    const int result = co_await command(args);
    if (result == closed)
        co_return closed;
    // Answered after every earlier "loadfile": an entry it has not started by now was cleared.
    const bool alive = _finishLoads([](const LoadWait& load) { return !load.started && load.entry; });
    Q_UNUSED(alive);
    co_return result;
}

void MpvClient::setPropertyAsync(const QString& name, const QString& value) {
    if (_closed)
        return;
    const QByteArray utf8 = value.toUtf8();
    const char* data = utf8.constData();
    mpv().set_property_async(_mpv, 0, name.toUtf8().constData(), MPV_FORMAT_STRING, &data);
}

void MpvClient::observe(quint64 id, const char* name, mpv_format format) {
    mpv().observe_property(_mpv, id, name, format);
}

void MpvClient::requestLogMessages(const char* level) {
    mpv().request_log_messages(_mpv, level);
}

QVariant MpvClient::property(const char* name) const {
    return MpvNode::read(_mpv, name);
}

void MpvClient::setPropertyNow(const char* name, const QString& value) {
    mpv().set_property_string(_mpv, name, value.toUtf8().constData());
}

} // namespace kivo
