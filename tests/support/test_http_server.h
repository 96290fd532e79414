#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace kivo::test {

// What a route answers. Handlers run on the server's own threads.
struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;        // wait before answering (time-out tests)
    bool dropConnection = false; // close the socket without an answer
};

struct Seen {
    std::string path;
    std::string query; // raw query string, as sent
    std::string userAgent;
};

// A real HTTP server on 127.0.0.1 with a free port, for the duration of one test.
class TestHttpServer {
public:
    using Handler = std::function<Reply(const httplib::Request&)>;

    TestHttpServer();
    ~TestHttpServer();

    // Exact path match; a later route for the same path replaces the earlier one.
    void route(const std::string& path, Handler handler);
    void route(const std::string& path, Reply reply);
    // Answers every path that has no route of its own.
    void fallback(Handler handler);

    int port() const { return _port; }
    QString url(const QString& pathAndQuery = {}) const;
    std::vector<Seen> requests() const;
    void clearRequests();

private:
    void handle(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::vector<std::pair<std::string, Handler>> _routes;
    Handler _fallback;
    std::vector<Seen> _seen;
};

} // namespace kivo::test
