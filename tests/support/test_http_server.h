#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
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

// Holds an answer back until the test opens it (or the server goes away).
class Gate {
public:
    void open();
    bool isOpen() const;
    // Waits until the gate opens or `abandon` says to stop waiting; true when it opened.
    bool waitOpen(const std::function<bool()>& abandon);

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _open = false;
};

// What a route answers. Handlers run on the server's own threads.
struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;             // wait before answering (time-out tests)
    bool dropConnection = false; // close the socket without an answer
    // Sent as the Content-Encoding header; the body is given already encoded.
    QByteArray contentEncoding;
    // Sent as the Location header (redirects).
    QByteArray location;
    // Sends the body in pieces of trickleBytes, one every trickleMs, without a declared
    // length (a server that keeps the connection busy without ever finishing soon).
    int trickleMs = 0;
    qsizetype trickleBytes = 1;
    // Sends the first holdAfterBytes of the body, then waits for the gate before the rest.
    std::shared_ptr<Gate> gate;
    qsizetype holdAfterBytes = 0;
    // Declares the whole body's length, sends only this many bytes and closes the
    // connection (an answer cut off in the middle); negative sends it all.
    qsizetype cutAfterBytes = -1;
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
    std::atomic<bool> _stopping{false};
    mutable std::mutex _mutex;
    std::vector<std::pair<std::string, Handler>> _routes;
    Handler _fallback;
    std::vector<Seen> _seen;
};

// gzip framing of the bytes (for answers served with Content-Encoding: gzip).
QByteArray gzipped(const QByteArray& bytes);

} // namespace kivo::test
