/*
 * Runs a small HTTP server on the loopback address that answers with scripted replies, including
 * slow, cut, dropped or held ones, and offers a gzip helper for bodies. Requests arrive on
 * httplib's worker threads, where handle() records each one, picks a route or the fallback and
 * turns the Reply into a response. Routes, fallback and request log are shared with the test
 * thread under _mutex. Replies sent in pieces go on after handle() returns and watch _stopping,
 * which the destructor sets before stopping the listener and joining its thread.
 */
#include "support/test_http_server.h"

#include <algorithm>
#include <chrono>
#include <httplib.h>
#include <thread>
#include <zlib.h>

namespace kivo::test {

void Gate::open() {
    {
        std::lock_guard lock(_mutex);
        _open = true;
    }
    _changed.notify_all();
}

bool Gate::isOpen() const {
    std::lock_guard lock(_mutex);
    return _open;
}

// Returns true once the gate is open and false when abandon says to give up; an open gate wins, as
// it is checked first. Nothing signals _changed when abandon's answer changes, so the wait wakes
// every 10 ms to ask again. abandon runs with _mutex held and must not call back into this gate.
bool Gate::waitOpen(const std::function<bool()>& abandon) {
    std::unique_lock lock(_mutex);
    while (!_open) {
        if (abandon())
            return false;
        _changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
}

TestHttpServer::TestHttpServer() : _server(std::make_unique<httplib::Server>()) {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    // One handler takes every GET and POST path, so routes can be added or replaced while the
    // server runs.
    _server->Get(".*", handler);
    _server->Post(".*", handler);
    _port = _server->bind_to_any_port("127.0.0.1");
    // The socket already listens after the bind: early connections wait in its backlog.
    _thread = std::thread([this] { _server->listen_after_bind(); });
}

TestHttpServer::~TestHttpServer() {
    // Answers that trickle or wait at a gate give up once they see this.
    _stopping = true;
    // stop() before the listen loop has started would be lost and join() would hang.
    while (!_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    _server->stop();
    _thread.join();
}

// Replaces the handler of a known path, so a path occurs once in _routes and handle() finds at
// most one match.
void TestHttpServer::route(const std::string& path, Handler handler) {
    std::lock_guard lock(_mutex);
    for (auto& entry : _routes) {
        if (entry.first == path) {
            entry.second = std::move(handler);
            return;
        }
    }
    _routes.emplace_back(path, std::move(handler));
}

void TestHttpServer::route(const std::string& path, Reply reply) {
    route(path, [reply](const httplib::Request&) { return reply; });
}

void TestHttpServer::fallback(Handler handler) {
    std::lock_guard lock(_mutex);
    _fallback = std::move(handler);
}

QString TestHttpServer::url(const QString& pathAndQuery) const {
    // The path is substituted last, so percent escapes in it, such as %20, are not mistaken for
    // place markers.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(pathAndQuery);
}

std::vector<Seen> TestHttpServer::requests() const {
    std::lock_guard lock(_mutex);
    return _seen;
}

void TestHttpServer::clearRequests() {
    std::lock_guard lock(_mutex);
    _seen.clear();
}

void TestHttpServer::handle(const httplib::Request& request, httplib::Response& response) {
    Handler handler;
    {
        // The lock covers only the record and the lookup. The handler is copied out and called
        // unlocked, so a slow one does not block other requests and it may call route() or
        // requests() without a deadlock.
        std::lock_guard lock(_mutex);
        const auto queryStart = request.target.find('?');
        _seen.push_back(
            Seen{request.path,
                 queryStart == std::string::npos ? std::string() : request.target.substr(queryStart + 1),
                 request.get_header_value("User-Agent")});
        for (const auto& [path, routeHandler] : _routes) {
            if (path == request.path)
                handler = routeHandler;
        }
        if (!handler)
            handler = _fallback;
    }
    if (!handler) {
        response.status = 404;
        return;
    }
    const Reply reply = handler(request);
    if (reply.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    if (reply.dropConnection) {
        // An answer without a status line makes the client see a broken connection.
        response.status = -1;
        return;
    }
    response.status = reply.status;
    // Only declares the encoding; the body must already be encoded, for instance by gzipped().
    if (!reply.contentEncoding.isEmpty())
        response.set_header("Content-Encoding", reply.contentEncoding.toStdString());
    if (!reply.location.isEmpty())
        response.set_header("Location", reply.location.toStdString());
    // Declares the full length but stops early: with 10 bytes and a cut at 4, the client is
    // promised 10, gets 4 and loses the connection. The body is shared because the provider runs
    // after this method has returned.
    if (reply.cutAfterBytes >= 0) {
        auto body = std::make_shared<const std::string>(reply.body.toStdString());
        const auto cut = std::min(static_cast<size_t>(reply.cutAfterBytes), body->size());
        response.set_content_provider(body->size(), reply.contentType.toStdString(),
                                      [body, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                                          if (offset >= cut)
                                              return false; // closes the connection
                                          return sink.write(body->data() + offset,
                                                            std::min(length, cut - offset));
                                      });
        return;
    }
    if (reply.trickleMs <= 0 && !reply.gate) {
        if (reply.contentEncoding.isEmpty()) {
            response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
            return;
        }
        // Through a provider of known length, which the server never compresses a second
        // time (it compresses plain bodies for clients that accept gzip).
        auto body = std::make_shared<const std::string>(reply.body.toStdString());
        response.set_content_provider(body->size(), reply.contentType.toStdString(),
                                      [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                          return sink.write(body->data() + offset, length);
                                      });
        return;
    }
    // Sent piece by piece: chunked, without a declared length.
    auto body = std::make_shared<const std::string>(reply.body.toStdString());
    response.set_chunked_content_provider(
        reply.contentType.toStdString(), [this, body, reply](size_t offset, httplib::DataSink& sink) {
            if (_stopping || !sink.is_writable())
                return false;
            // Checked before the gate, so an empty body, or one no longer than holdAfterBytes,
            // ends without waiting there.
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            size_t piece = body->size() - offset;
            // With 10 bytes, a hold of 4 and no trickle, the first call sends 4 and the next waits
            // at the gate, then sends the other 6.
            if (reply.gate) {
                const auto held = static_cast<size_t>(reply.holdAfterBytes);
                if (offset < held) {
                    piece = std::min(piece, held - offset);
                } else if (!reply.gate->waitOpen([this] { return _stopping.load(); })) {
                    return false;
                }
            }
            if (reply.trickleMs > 0) {
                const auto until =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.trickleMs);
                // Sleeping in short steps lets the destructor interrupt a long trickle.
                while (std::chrono::steady_clock::now() < until) {
                    if (_stopping)
                        return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                // A piece of zero bytes would never move the offset on, hence the minimum of 1.
                piece = std::min(piece, static_cast<size_t>(std::max<qsizetype>(reply.trickleBytes, 1)));
            }
            return sink.write(body->data() + offset, piece);
        });
}

QByteArray gzipped(const QByteArray& bytes) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size for the settings above, so it must follow the init;
    // one deflate call can then finish, and the buffer is trimmed to total_out.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))),
                   Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace kivo::test
