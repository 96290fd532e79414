#pragma once

#include "support/test_http_server.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace kivo::test {

// The tests' live stream served on 127.0.0.1 through a fault the test chooses: the
// source misbehaves for every request until the test's clock reaches the moment it
// returns, then serves the stream as it is. The stream is live as a channel is: a
// window of three 2 s segments that moves on with the real time, over the HLS copy of
// the player media played in a loop.
class LiveFaultProxy {
public:
    enum class Fault {
        None,
        Reset, // the connection closes without an answer
        Stall, // the connection stays open and nothing is sent
        Status5xx,
        Status403,
        Trickle,   // a few bytes every few hundred milliseconds
        Cut,       // half of the declared body, then the connection closes
        SlowStart, // every answer starts after 5 s of real time, then comes whole
    };

    // `now` reads the test's clock: time passes only when the test moves it.
    // Called on the server's threads.
    explicit LiveFaultProxy(std::function<std::chrono::milliseconds()> now);

    QString url() const { return _server.url(QStringLiteral("/live/index.m3u8")); }

    // The fault starts at once; the source returns `returnsAfter` later on the test's
    // clock (a duration of zero or less: the fault stays until the next call).
    void fail(Fault fault, std::chrono::milliseconds returnsAfter = std::chrono::milliseconds(0));
    // How many times the stream was asked for (the playlist, not its segments), and how
    // many of those met the fault.
    int openCount() const;
    int failedOpenCount() const;

private:
    struct Shared {
        std::mutex mutex;
        Fault fault = Fault::None;
        std::chrono::milliseconds returnsAt{-1};
        int opens = 0;
        int failedOpens = 0;
        std::function<std::chrono::milliseconds()> now;
        std::shared_ptr<Gate> stalled = std::make_shared<Gate>();
    };
    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
    TestHttpServer _server;
};

} // namespace kivo::test
