#include "live_fault_proxy.h"

#include "player_media.h"

#include <QFile>
#include <httplib.h>

namespace kivo::test {

namespace {

constexpr int kSegments = 6; // seg00.ts to seg05.ts, 2 s each
constexpr int kWindow = 3;

// The playlist of a live channel at `elapsed` since it went on air: segments "s<n>.ts"
// numbered on from 0, one more every 2 s, each the media's segment n modulo 6, with a
// discontinuity where the loop starts again.
QByteArray livePlaylist(std::chrono::milliseconds elapsed) {
    const qint64 first = elapsed.count() / 2000;
    QByteArray text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n";
    text += "#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + "\n";
    text += "#EXT-X-DISCONTINUITY-SEQUENCE:" + QByteArray::number(first / kSegments) + "\n";
    for (qint64 n = first; n < first + kWindow; ++n) {
        if (n % kSegments == 0 && n != first)
            text += "#EXT-X-DISCONTINUITY\n";
        text += "#EXTINF:2.000000,\ns" + QByteArray::number(n) + ".ts\n";
    }
    return text;
}

Reply serve(const QString& dir, const std::string& path, std::chrono::milliseconds elapsed) {
    const std::string prefix = "/live/";
    if (path.rfind(prefix, 0) != 0)
        return Reply{.status = 404};
    const QString name = QString::fromStdString(path.substr(prefix.size()));
    if (name == QLatin1String("index.m3u8"))
        return Reply{.body = livePlaylist(elapsed), .contentType = "application/vnd.apple.mpegurl"};
    bool numbered = false;
    const qint64 n = name.startsWith(QLatin1Char('s')) && name.endsWith(QLatin1String(".ts"))
                         ? name.mid(1, name.size() - 4).toLongLong(&numbered)
                         : -1;
    if (!numbered || n < 0)
        return Reply{.status = 404};
    QFile file(dir + QStringLiteral("/seg%1.ts").arg(n % kSegments, 2, 10, QLatin1Char('0')));
    if (!file.open(QIODevice::ReadOnly))
        return Reply{.status = 404};
    return Reply{.body = file.readAll(), .contentType = "video/mp2t"};
}

} // namespace

LiveFaultProxy::LiveFaultProxy(std::function<std::chrono::milliseconds()> now) {
    _shared->now = std::move(now);
    const QString dir = PlayerMedia::get().path(QStringLiteral("hls"));
    const std::shared_ptr<Shared> shared = _shared;
    const auto onAir = std::chrono::steady_clock::now();
    _server.fallback([dir, shared, onAir](const httplib::Request& request) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - onAir);
        Fault fault = Fault::None;
        std::shared_ptr<Gate> stalled;
        {
            const std::lock_guard lock(shared->mutex);
            if (shared->returnsAt.count() >= 0 && shared->now() >= shared->returnsAt)
                shared->fault = Fault::None;
            fault = shared->fault;
            if (request.path.ends_with(".m3u8")) {
                ++shared->opens;
                shared->failedOpens += fault == Fault::None ? 0 : 1;
            }
            stalled = shared->stalled;
        }
        switch (fault) {
        case Fault::None:
            return serve(dir, request.path, elapsed);
        case Fault::Reset:
            return Reply{.dropConnection = true};
        case Fault::Status5xx:
            return Reply{.status = 503, .body = "busy", .contentType = "text/plain"};
        case Fault::Status403:
            return Reply{.status = 403, .body = "forbidden", .contentType = "text/plain"};
        case Fault::Stall: {
            // Headers and a first byte, then nothing until the server goes away (it never
            // opens the gate).
            Reply reply = serve(dir, request.path, elapsed);
            reply.gate = stalled;
            reply.holdAfterBytes = 1;
            return reply;
        }
        case Fault::Trickle: {
            Reply reply = serve(dir, request.path, elapsed);
            reply.trickleMs = 400;
            reply.trickleBytes = 16;
            return reply;
        }
        case Fault::SlowStart: {
            Reply reply = serve(dir, request.path, elapsed);
            reply.delayMs = 5000;
            return reply;
        }
        case Fault::Cut: {
            Reply reply = serve(dir, request.path, elapsed);
            reply.cutAfterBytes = reply.body.size() / 2;
            return reply;
        }
        }
        return Reply{.status = 500};
    });
}

void LiveFaultProxy::fail(Fault fault, std::chrono::milliseconds returnsAfter) {
    const std::lock_guard lock(_shared->mutex);
    _shared->fault = fault;
    _shared->returnsAt =
        returnsAfter.count() > 0 ? _shared->now() + returnsAfter : std::chrono::milliseconds(-1);
}

int LiveFaultProxy::openCount() const {
    const std::lock_guard lock(_shared->mutex);
    return _shared->opens;
}

int LiveFaultProxy::failedOpenCount() const {
    const std::lock_guard lock(_shared->mutex);
    return _shared->failedOpens;
}

} // namespace kivo::test
