#pragma once

#include "base/clock.h"
#include "remote/request_limits.h"

#include <chrono>
#include <httplib.h>

namespace kivo {

// An HTTP server (cpp-httplib) whose connections have two limits on reading a request:
// the quiet time between two pieces, as the library has, and a deadline for the whole
// request, which the library lacks. Without the deadline, a client that sends a byte
// every two seconds keeps its worker for as long as it likes, and a few such clients
// keep every phone out.
//
// One request per connection. After the answer, a connection whose request was read
// whole is drained for a moment before it is closed, so that a client still sending a
// body the server refused (an announced length far beyond the limit) reads the answer
// instead of a reset.
class BoundedHttpServer : public httplib::Server {
public:
    using Limits = RequestLimits;

    // The deadlines are read on `clock`'s monotonic time, on the server's own threads.
    explicit BoundedHttpServer(Limits limits, const Clock& clock = Clock::system());

private:
    bool process_and_close_socket(socket_t socket) override;

    Limits _limits;
    const Clock& _clock;
};

} // namespace kivo
