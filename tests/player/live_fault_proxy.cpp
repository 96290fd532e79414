#include "live_fault_proxy.h"

#include "player_media.h"

#include <QFile>
#include <httplib.h>

namespace kivo::test {

namespace {

Reply serveFile(const QString& dir, const std::string& path) {
    const std::string prefix = "/live/";
    if (path.rfind(prefix, 0) != 0)
        return Reply{.status = 404};
    const QString name = QString::fromStdString(path.substr(prefix.size()));
    if (name.contains(QLatin1Char('/')))
        return Reply{.status = 404};
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return Reply{.status = 404};
    QByteArray body = file.readAll();
    if (name.endsWith(QLatin1String(".m3u8"))) {
        body.replace("#EXT-X-ENDLIST\n", "");
        return Reply{.body = body, .contentType = "application/vnd.apple.mpegurl"};
    }
    return Reply{.body = body, .contentType = "video/mp2t"};
}

} // namespace

LiveFaultProxy::LiveFaultProxy(std::function<std::chrono::milliseconds()> now) {
    _shared->now = std::move(now);
    const QString dir = PlayerMedia::get().path(QStringLiteral("hls"));
    const std::shared_ptr<Shared> shared = _shared;
    _server.fallback([dir, shared](const httplib::Request& request) {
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
            return serveFile(dir, request.path);
        case Fault::Reset:
            return Reply{.dropConnection = true};
        case Fault::Status5xx:
            return Reply{.status = 503, .body = "busy", .contentType = "text/plain"};
        case Fault::Status403:
            return Reply{.status = 403, .body = "forbidden", .contentType = "text/plain"};
        case Fault::Stall: {
            // Headers and a first byte, then nothing until the server goes away (it never
            // opens the gate).
            Reply reply = serveFile(dir, request.path);
            reply.gate = stalled;
            reply.holdAfterBytes = 1;
            return reply;
        }
        case Fault::Trickle: {
            Reply reply = serveFile(dir, request.path);
            reply.trickleMs = 400;
            reply.trickleBytes = 16;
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
