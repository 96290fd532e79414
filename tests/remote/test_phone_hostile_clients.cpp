// The phone setup server under hostile clients: connections that open and go quiet,
// and a flood of malformed requests, while phones still get their answers. The answer
// times are printed as a measurement (RELIABILITY.md keeps them); the test asserts only
// that every phone is answered and the server keeps working.

#include "phone_fixture.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Loads one phone setup server from three sides at once: 200 connections stopped in the middle of
// a header, four threads sending broken requests over raw sockets, and one thread posting a
// complete form 40 times. The account checks run on the test's own thread, so that thread must
// keep its event loop going until the phone thread is done. Only then are the flood threads joined
// and the quiet sockets closed, which keeps the quiet connections open for the whole measurement.
// A failed connection comes back as -1 and is counted as refused, so each flood attempt ends up in
// one of two counters.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Ten seconds limit each blocking send and recv, so a server that neither answers nor closes
    // cannot hold a flood thread forever.
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Kinds of broken request a hostile client sends; the server must answer or close
// each one without harm.
std::string malformed(int i, const std::string& path) {
    // Each flood thread steps by 4, so it meets just two of the eight kinds: thread 1 sends kinds
    // 1 and 5. Together the threads go through each kind 1250 times.
    switch (i % 8) {
    case 0:
        return "GARBAGE\r\n\r\n";
    case 1:
        return "GET " + path + " HTTP/9.9\r\n\r\n";
    case 2:
        return "POST " + path + " HTTP/1.1\r\nContent-Length: abc\r\n\r\n{}";
    case 3:
        return "POST " + path + " HTTP/1.1\r\nContent-Length: -5\r\n\r\n{}";
    case 4:
        return "GET /" + std::string(9000, 'x') + " HTTP/1.1\r\n\r\n";
    case 5:
        // A chunk size has to be hexadecimal, which "zz" is not.
        return "POST " + path + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n";
    case 6:
        // The length is given because the bytes contain zeros; without it the string would end
        // after the first four.
        return std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11); // a TLS hello
    default:
        // The body has 7 bytes where 9 are announced, so the input ends early, and 0xff is not
        // valid UTF-8 either.
        return "POST " + path + " HTTP/1.1\r\nContent-Length: 9\r\n\r\n{\"a\":\xff}";
    }
}

} // namespace

class TestPhoneHostileClients : public QObject {
    Q_OBJECT

private slots:
    void phonesAreAnsweredUnderAttack();
    void phonesAreAnsweredWhenQuietClientsArriveWithThem();
};

void TestPhoneHostileClients::phonesAreAnsweredUnderAttack() {
    ScreenStandIn screen;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    const int port = server->port();
    const std::string path = "/" + server->code().toStdString();

    // 200 clients that start a request and then say nothing more.
    std::vector<int> slow;
    for (int i = 0; i < 200; ++i) {
        const int fd = connectTo(port);
        QVERIFY(fd >= 0);
        // The text breaks off inside a header name, with no blank line, so the server cannot yet
        // treat the request as complete.
        const std::string start = "POST " + path + " HTTP/1.1\r\nHost: tv\r\nContent-Le";
        ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        slow.push_back(fd);
    }

    const auto attackBegins = std::chrono::steady_clock::now();
    const auto secondsSince = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    };
    // 10 000 malformed requests from four clients at once.
    constexpr int kMalformed = 10000;
    std::atomic<int> sent{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> flood;
    double floodSeconds[4] = {};
    for (int t = 0; t < 4; ++t) {
        flood.emplace_back([&, t] {
            for (int i = t; i < kMalformed; i += 4) {
                const int fd = connectTo(port);
                if (fd < 0) {
                    ++refused;
                    continue;
                }
                const std::string bytes = malformed(i, path);
                ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                ::shutdown(fd, SHUT_WR);
                char buffer[512];
                // Reads until the server closes, an error comes or the timeout passes. The sending
                // side is already shut down, so the server sees the end of the input but can still
                // answer.
                while (::recv(fd, buffer, sizeof(buffer), 0) > 0) {
                }
                ::close(fd);
                ++sent;
            }
            // Each thread writes its own slot, and the slots are read only after the joins, so no
            // lock is needed.
            floodSeconds[t] = secondsSince(attackBegins);
        });
    }

    // Meanwhile a phone sends its form again and again.
    constexpr int kPhones = 40;
    std::vector<double> answerMs;
    std::atomic<int> okAnswers{0};
    std::thread phone([&] {
        const std::string body = R"({"type":"m3u","m3u":"http://p.example/list.m3u"})";
        for (int i = 0; i < kPhones; ++i) {
            const auto begin = std::chrono::steady_clock::now();
            auto c = client(port);
            c.set_connection_timeout(30);
            c.set_read_timeout(30);
            const auto result = c.Post(path.c_str(), body, "application/json");
            answerMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
            if (result && result->status == 200 && result->body == R"({"ok":true,"error":null})")
                ++okAnswers;
        }
    });
    std::atomic<bool> phoneDone{false};
    // Joining the phone thread here would block the event loop that its account checks need, and
    // no form would be answered. A second thread does the join and raises a flag to poll.
    std::thread watcher([&] {
        phone.join();
        phoneDone = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return phoneDone.load(); }, 240000));
    // After this join the phone thread has ended too, so answerMs can be read without a lock.
    watcher.join();
    const double phoneSeconds = secondsSince(attackBegins);
    for (auto& t : flood)
        t.join();
    for (const int fd : slow)
        ::close(fd);

    std::sort(answerMs.begin(), answerMs.end());
    const auto at = [&](double share) {
        // With 40 sorted times, 0.5 picks index 20 and 0.95 picks index 38; the minimum keeps a
        // share of 1 inside the list.
        return answerMs[std::min(answerMs.size() - 1, std::size_t(share * answerMs.size()))];
    };
    qInfo("phone answers under attack (%d phones, 200 quiet clients, %d malformed requests): "
          "p50 %.1f ms, p95 %.1f ms, max %.1f ms; malformed sent %d, refused connections %d; "
          "phones done after %.1f s, flood after %.1f s",
          kPhones, kMalformed, at(0.5), at(0.95), answerMs.back(), sent.load(), refused.load(), phoneSeconds,
          *std::max_element(floodSeconds, floodSeconds + 4));

    QCOMPARE(okAnswers.load(), kPhones);
    // Exactly 40 checks also means that no malformed request got as far as the account check.
    QCOMPARE(screen.seen.size(), kPhones);
    QCOMPARE(sent.load() + refused.load(), kMalformed);
    // The server is still whole afterwards.
    QCOMPARE(postJson(port, path, R"({})").body,
             std::string(R"({"ok":false,"error":"Enter the server, username and password."})"));
}

// The same quiet clients, connecting while the phone sends its forms rather than before.
// Workers take the newest connection first, so a phone that connected just before the
// burst waits until every quiet client that came after it has timed out: the figures
// show that limit (RELIABILITY.md).
void TestPhoneHostileClients::phonesAreAnsweredWhenQuietClientsArriveWithThem() {
    ScreenStandIn screen;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    const int port = server->port();
    const std::string path = "/" + server->code().toStdString();

    std::atomic<bool> go{false};
    std::vector<int> slow;
    std::thread quiet([&] {
        while (!go.load()) {
        }
        for (int i = 0; i < 200; ++i) {
            const int fd = connectTo(port);
            if (fd < 0)
                continue;
            const std::string start = "POST " + path + " HTTP/1.1\r\nHost: tv\r\nContent-Le";
            ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
            slow.push_back(fd);
        }
    });
    constexpr int kPhones = 40;
    std::vector<double> answerMs;
    std::atomic<int> okAnswers{0};
    std::atomic<bool> phoneDone{false};
    std::thread phone([&] {
        while (!go.load()) {
        }
        const std::string body = R"({"type":"m3u","m3u":"http://p.example/list.m3u"})";
        for (int i = 0; i < kPhones; ++i) {
            const auto begin = std::chrono::steady_clock::now();
            auto c = client(port);
            // A phone that connected just before the burst waits for the quiet clients
            // that came after it (the newest are served first): give it the time.
            c.set_connection_timeout(30);
            c.set_read_timeout(150);
            const auto result = c.Post(path.c_str(), body, "application/json");
            answerMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
            if (result && result->status == 200 && result->body == R"({"ok":true,"error":null})")
                ++okAnswers;
        }
        phoneDone = true;
    });
    go = true;
    QVERIFY(QTest::qWaitFor([&] { return phoneDone.load(); }, 240000));
    phone.join();
    quiet.join();
    for (const int fd : slow)
        ::close(fd);
    std::sort(answerMs.begin(), answerMs.end());
    const auto at = [&](double share) {
        return answerMs[std::min(answerMs.size() - 1, std::size_t(share * answerMs.size()))];
    };
    double totalMs = 0;
    for (const double ms : answerMs)
        totalMs += ms;
    qInfo("phone answers while 200 quiet clients connect (%d phones): p50 %.1f ms, p95 %.1f ms, max %.1f ms; "
          "all phones done after %.1f s; quiet connections made %zu",
          kPhones, at(0.5), at(0.95), answerMs.back(), totalMs / 1000, slow.size());
    QCOMPARE(okAnswers.load(), kPhones);
    QCOMPARE(screen.seen.size(), kPhones);
}

QTEST_GUILESS_MAIN(TestPhoneHostileClients)
#include "test_phone_hostile_clients.moc"
