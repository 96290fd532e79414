#pragma once

// A phone setup server on a port the system chooses, with a stand-in for the
// add-account screen's check, and blocking HTTP clients run off the UI thread so the
// check (which runs on the UI thread) can answer while a test waits.

#include "remote/phone_setup_server.h"
#include "support/run_sync.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <future>
#include <httplib.h>
#include <qcoro/qcorosignal.h>

namespace kivo::test {

// Holds account checks until the test opens it.
class CheckGate : public QObject {
    Q_OBJECT
public:
    void open() {
        _open = true;
        emit opened();
    }
    bool isOpen() const { return _open; }
signals:
    void opened();

private:
    bool _open = false;
};

// Stands in for the add-account screen: records what it was handed and answers the
// way the screen does for a form with missing fields.
struct ScreenStandIn {
    QList<QVariantMap> seen;
    CheckGate* gate = nullptr; // when set, each check waits for it
    bool fail = false;         // the check throws
    QString refusal;           // a message for any complete form
};

inline QCoro::Task<std::optional<QString>> standInCheck(ScreenStandIn* screen, QVariantMap details) {
    screen->seen.append(details);
    if (screen->gate && !screen->gate->isOpen())
        co_await qCoro(screen->gate, &CheckGate::opened);
    if (screen->fail)
        throw std::runtime_error("the check broke");
    if (details.value("type").toString() == "m3u") {
        if (details.value("m3u").toString().isEmpty())
            co_return QStringLiteral("Enter the playlist link.");
    } else if (details.value("type").toString() == "portal") {
        if (details.value("portal").toString().isEmpty() || details.value("mac").toString().isEmpty())
            co_return QStringLiteral("Enter the portal address and the MAC address.");
    } else if (details.value("server").toString().isEmpty() ||
               details.value("username").toString().isEmpty()) {
        co_return QStringLiteral("Enter the server, username and password.");
    }
    if (!screen->refusal.isEmpty())
        co_return screen->refusal;
    co_return std::nullopt;
}

inline QList<NetworkInterfaceAddresses> homeNetwork() {
    return {{"lo", "lo", {QHostAddress("127.0.0.1")}}, {"eth0", "eth0", {QHostAddress("192.168.1.20")}}};
}

inline std::unique_ptr<PhoneSetupServer> makeServer(ScreenStandIn& screen) {
    auto server = std::make_unique<PhoneSetupServer>(
        [&screen](QVariantMap details) { return standInCheck(&screen, std::move(details)); });
    server->setPreferredPort(0);
    server->setInterfaceSource(homeNetwork);
    return server;
}

struct Answer {
    int status = -1; // -1: no answer (connection failed or closed)
    std::string body;
    std::string contentType;
};

// Runs `request` on its own thread and keeps the UI thread's events flowing until it
// is done (bounded).
inline Answer ask(std::function<Answer()> request, int boundMs = 15000) {
    auto future = std::async(std::launch::async, std::move(request));
    const bool done = QTest::qWaitFor(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, boundMs);
    if (!done) {
        qWarning("request did not finish in time");
        future.wait();
    }
    return future.get();
}

inline Answer toAnswer(const httplib::Result& result) {
    if (!result)
        return {};
    return {result->status, result->body, result->get_header_value("Content-Type")};
}

inline httplib::Client client(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    return c;
}

inline Answer postJson(int port, const std::string& path, const std::string& body) {
    return ask([=] {
        auto c = client(port);
        return toAnswer(c.Post(path.c_str(), body, "application/json"));
    });
}

// Starts a request without waiting for it; get() on the result blocks.
inline std::future<Answer> postLater(int port, const std::string& path, const std::string& body) {
    return std::async(std::launch::async, [=] {
        auto c = client(port);
        return toAnswer(c.Post(path.c_str(), body, "application/json"));
    });
}

inline bool waitReady(std::future<Answer>& future, int boundMs = 15000) {
    return QTest::qWaitFor(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, boundMs);
}

} // namespace kivo::test
