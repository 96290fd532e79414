#include "remote/bounded_http_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kivo {

namespace {

using std::chrono::milliseconds;

int pollFor(socket_t socket, short events, milliseconds wait) {
    pollfd entry{socket, events, 0};
    const int ms = int(std::clamp<milliseconds::rep>(wait.count(), 1, 60'000));
    for (;;) {
        const int ready = ::poll(&entry, 1, ms);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready;
    }
}

void addressOf(socket_t socket, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    const int got = peer ? ::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length)
                         : ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    if (got != 0 || address.ss_family != AF_INET)
        return;
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)))
        ip = text;
    port = ntohs(in->sin_port);
}

// The connection as the library reads and writes it, with the request's limits.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(socket_t socket, const BoundedHttpServer::Limits& limits, const Clock& clock)
        : _socket(socket), _limits(limits), _clock(clock), _deadline(clock.now() + limits.total) {}

    // A read ran out of time (quiet too long, or the request's deadline passed).
    bool expired() const { return _expired; }

    bool is_readable() const override { return _offset < _filled || waitReadable(); }

    bool is_writable() const override { return pollFor(_socket, POLLOUT, _limits.write) > 0; }

    ssize_t read(char* data, size_t size) override {
        if (_offset >= _filled) {
            if (!waitReadable())
                return -1;
            ssize_t got;
            do {
                got = ::recv(_socket, _buffer.data(), _buffer.size(), 0);
            } while (got < 0 && errno == EINTR);
            if (got <= 0)
                return got;
            _offset = 0;
            _filled = size_t(got);
        }
        const size_t n = std::min(size, _filled - _offset);
        std::memcpy(data, _buffer.data() + _offset, n);
        _offset += n;
        return ssize_t(n);
    }

    ssize_t write(const char* data, size_t size) override {
        if (!is_writable())
            return -1;
        ssize_t sent;
        do {
            sent = ::send(_socket, data, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        addressOf(_socket, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        addressOf(_socket, false, ip, port);
    }
    socket_t socket() const override { return _socket; }

private:
    // Whether bytes arrive before the quiet time is over and the request's deadline
    // has not passed, both read on the clock (the poll only sleeps until then).
    bool waitReadable() const {
        const milliseconds quietEnd = _clock.now() + _limits.idle;
        for (;;) {
            const milliseconds now = _clock.now();
            const milliseconds end = std::min(quietEnd, _deadline);
            if (now >= end)
                break;
            const int ready = pollFor(_socket, POLLIN, end - now);
            if (ready < 0)
                return false;
            if (ready > 0) {
                if (_clock.now() < _deadline)
                    return true;
                break;
            }
        }
        _expired = true;
        return false;
    }

    socket_t _socket;
    const BoundedHttpServer::Limits& _limits;
    const Clock& _clock;
    const milliseconds _deadline;
    mutable bool _expired = false;
    std::array<char, 4096> _buffer{};
    size_t _offset = 0;
    size_t _filled = 0;
};

// Reads and drops what the client still sends until it closes, for a moment at most. On
// the system's clock whatever the server's: the moment bounds real waits on the socket.
void drain(socket_t socket, milliseconds linger) {
    const Clock& clock = Clock::system();
    const milliseconds end = clock.now() + linger;
    std::array<char, 16384> sink{};
    for (milliseconds now = clock.now(); now < end; now = clock.now()) {
        if (pollFor(socket, POLLIN, end - now) <= 0)
            return;
        const ssize_t got = ::recv(socket, sink.data(), sink.size(), 0);
        if (got <= 0 && !(got < 0 && errno == EINTR))
            return;
    }
}

} // namespace

BoundedHttpServer::BoundedHttpServer(Limits limits, const Clock& clock) : _limits(limits), _clock(clock) {}

bool BoundedHttpServer::process_and_close_socket(socket_t socket) {
    bool answered = false;
    // A connection still waiting for a worker when the server stopped is only closed.
    if (svr_sock_ != INVALID_SOCKET) {
        DeadlineStream stream(socket, _limits, _clock);
        bool closed = false;
        answered = process_request(stream, true, closed, nullptr);
        if (!stream.expired()) {
            ::shutdown(socket, SHUT_WR);
            drain(socket, _limits.linger);
        }
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return answered;
}

} // namespace kivo
