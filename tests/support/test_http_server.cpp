#include "support/test_http_server.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace kivo::test {

TestHttpServer::TestHttpServer() : _server(std::make_unique<httplib::Server>()) {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
    _server->Get(".*", handler);
    _server->Post(".*", handler);
    _port = _server->bind_to_any_port("127.0.0.1");
    // The socket already listens after the bind: early connections wait in its backlog.
    _thread = std::thread([this] { _server->listen_after_bind(); });
}

TestHttpServer::~TestHttpServer() {
    // stop() before the listen loop has started would be lost and join() would hang.
    while (!_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    _server->stop();
    _thread.join();
}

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
        std::lock_guard lock(_mutex);
        const auto queryStart = request.target.find('?');
        _seen.push_back(Seen{request.path,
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
    response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
}

} // namespace kivo::test
