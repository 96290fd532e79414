#include "remote/phone_setup_server.h"

#include "base/detached_task.h"
#include "remote/bounded_http_server.h"
#include "remote/newest_first_pool.h"
#include "remote/phone_page.h"
#include "remote/phone_request.h"

#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <httplib.h>
#include <mutex>
#include <qcoro/qcorofuture.h>
#include <sys/socket.h>
#include <thread>

namespace kivo {

namespace {

constexpr char kCodeAlphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
constexpr int kCodeLength = 8;
// One worker is held by a phone waiting for its account check; the others keep
// answering page loads and refusals.
constexpr std::size_t kWorkers = 8;
constexpr char kJsonType[] = "application/json; charset=utf-8";

struct CheckAnswer {
    bool started = false; // the check runs on the owner's thread and will answer
    bool done = false;
    bool failed = false;
    std::optional<QString> message;
};

} // namespace

// What the server's threads share with the owner's thread. Only the fields under the
// mutex change once the server runs.
struct PhoneServerState {
    std::string path;
    PhoneSetupServer::SubmitHandler onSubmit;
    std::chrono::milliseconds checkTimeout{};
    QObject* owner = nullptr; // the thread checks run on; used only while !abandoned

    std::mutex mutex;
    std::condition_variable changed;
    bool checking = false;
    // The owner is gone: a check it has not started never will be.
    bool abandoned = false;
    // The owner is going while its own thread waits for the workers: no check can
    // answer any more.
    bool forsaken = false;
};

struct PhoneSetupServer::Running {
    Running(BoundedHttpServer::Limits limits, const Clock& clock) : server(limits, clock) {}
    BoundedHttpServer server;
    std::thread thread;
};

namespace {

// Runs on the owner's thread; the phone's worker waits for `answer`.
QCoro::Task<void> runCheck(std::shared_ptr<PhoneServerState> state, QVariantMap details,
                           std::shared_ptr<CheckAnswer> answer) {
    bool failed = false;
    std::optional<QString> message;
    try {
        auto handler = state->onSubmit;
        auto reply = co_await handler(std::move(details));
        message = std::move(reply);
    } catch (...) {
        failed = true;
    }
    {
        std::lock_guard lock(state->mutex);
        answer->done = true;
        answer->failed = failed;
        answer->message = std::move(message);
        state->checking = false;
    }
    state->changed.notify_all();
}

void startCheck(std::shared_ptr<PhoneServerState> state, QVariantMap details,
                std::shared_ptr<CheckAnswer> answer) {
    {
        std::lock_guard lock(state->mutex);
        answer->started = true;
    }
    startDetached(runCheck(std::move(state), std::move(details), std::move(answer)));
}

// Called on a server thread. The outer none is a failure (the check threw, timed out
// or its screen went away); the inner value is the handler's answer.
std::optional<std::optional<QString>> awaitCheck(const std::shared_ptr<PhoneServerState>& state,
                                                 const QVariantMap& details) {
    auto answer = std::make_shared<CheckAnswer>();
    std::unique_lock lock(state->mutex);
    if (state->abandoned)
        return std::nullopt;
    if (state->checking)
        return std::optional<QString>(QString::fromUtf8(phone::kAlreadyChecking));
    state->checking = true;
    // Posted under the mutex: the owner marks itself abandoned under it before it goes.
    QMetaObject::invokeMethod(
        state->owner, [state, details, answer] { startCheck(state, details, answer); }, Qt::QueuedConnection);
    state->changed.wait_for(lock, state->checkTimeout, [&] {
        return answer->done || state->forsaken || (state->abandoned && !answer->started);
    });
    if (!answer->done || answer->failed)
        return std::nullopt;
    return answer->message;
}

void answerFailure(httplib::Response& response) {
    response.status = 400;
    response.set_content(phone::kFailureReply, kJsonType);
}

void answerTooLong(httplib::Response& response) {
    response.status = 413;
    response.body.clear();
}

void answerPost(const std::shared_ptr<PhoneServerState>& state, httplib::Response& response,
                const httplib::ContentReader& reader) {
    std::string body;
    phone::BodyMeter meter;
    const bool complete = reader([&](const char* data, std::size_t size) {
        meter.add(data, size);
        if (meter.tooLong())
            return false; // refused before the rest arrives
        body.append(data, size);
        return true;
    });
    // The HTTP layer sets 413 itself for a declared length beyond any allowed body.
    if (meter.tooLong() || response.status == 413)
        return answerTooLong(response);
    if (!complete)
        return answerFailure(response);
    const auto parsed = phone::parseBody(QByteArray::fromStdString(body));
    if (parsed.error == phone::BodyError::TooLong)
        return answerTooLong(response);
    if (!parsed.details)
        return answerFailure(response);
    const auto answer = awaitCheck(state, *parsed.details);
    if (!answer)
        return answerFailure(response);
    response.status = 200;
    response.set_content(phone::replyJson(*answer).toStdString(), kJsonType);
}

// A length that the request states once, in plain decimal digits, and no chunks
// beside it. Two lengths, or a length and chunks, let a server and a proxy in front of
// it disagree on where the body ends (request smuggling): such a request is refused.
enum class DeclaredLength { None, Plain, Ambiguous };
DeclaredLength declaredLength(const httplib::Request& request, std::uint64_t& length) {
    const std::size_t count = request.get_header_value_count("Content-Length");
    if (count == 0)
        return DeclaredLength::None;
    if (count > 1 || request.has_header("Transfer-Encoding"))
        return DeclaredLength::Ambiguous;
    const std::string value = request.get_header_value("Content-Length");
    if (value.empty() || value.size() > 19 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return DeclaredLength::Ambiguous;
    length = std::stoull(value);
    return DeclaredLength::Plain;
}

void configure(httplib::Server& server, const std::shared_ptr<PhoneServerState>& state) {
    // Without SO_REUSEPORT (the library's default), a second server cannot share a
    // taken port and silently split its connections; it falls back to another port.
    server.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server.new_task_queue = [] { return new NewestFirstPool(kWorkers); };
    server.set_keep_alive_max_count(1);
    server.set_payload_max_length(phone::kMaxBodyBytes);
    server.set_pre_routing_handler([state](const httplib::Request& request, httplib::Response& response) {
        if (request.path != state->path) {
            response.status = 404;
            response.set_content("Not found", "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        std::uint64_t length = 0;
        const DeclaredLength declared = declaredLength(request, length);
        if (declared == DeclaredLength::Ambiguous) {
            answerFailure(response);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (request.method == "POST" && declared == DeclaredLength::Plain && length > phone::kMaxBodyBytes) {
            // Answered before any of the body is read: nothing of it could be accepted.
            answerTooLong(response);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (request.method == "GET" || request.method == "POST")
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 405;
        return httplib::Server::HandlerResponse::Handled;
    });
    server.Get(state->path, [](const httplib::Request&, httplib::Response& response) {
        const QByteArray page = phoneSetupPage();
        response.set_content(page.constData(), static_cast<std::size_t>(page.size()),
                             "text/html; charset=utf-8");
    });
    server.Post(state->path, [state](const httplib::Request&, httplib::Response& response,
                                     const httplib::ContentReader& reader) {
        try {
            answerPost(state, response, reader);
        } catch (...) {
            answerFailure(response);
        }
    });
}

} // namespace

PhoneSetupServer::PhoneSetupServer(SubmitHandler onSubmit, QObject* parent)
    : QObject(parent), _onSubmit(std::move(onSubmit)) {}

PhoneSetupServer::~PhoneSetupServer() {
    if (_state) {
        {
            std::lock_guard lock(_state->mutex);
            _state->abandoned = true;
            // Joining the workers below blocks this thread, which runs the checks.
            _state->forsaken = _running != nullptr;
        }
        _state->changed.notify_all();
    }
    if (_running) {
        _running->server.stop();
        _running->thread.join();
    }
}

QString PhoneSetupServer::randomCode() {
    QString code;
    code.reserve(kCodeLength);
    auto* random = QRandomGenerator::system();
    for (int i = 0; i < kCodeLength; ++i)
        code.append(QLatin1Char(kCodeAlphabet[random->bounded(32)]));
    return code;
}

QString PhoneSetupServer::code() {
    if (!_code)
        _code = randomCode();
    return *_code;
}

QCoro::Task<std::optional<QString>> PhoneSetupServer::start() {
    if (_running)
        co_return _url;
    const auto address = chooseLanAddress(_interfaces ? _interfaces() : systemInterfaces());
    if (!address)
        co_return std::nullopt;

    if (!_state) {
        _state = std::make_shared<PhoneServerState>();
        _state->path = "/" + code().toStdString();
        _state->onSubmit = _onSubmit;
        _state->checkTimeout = _checkTimeout;
        _state->owner = this;
    }
    auto running = std::make_unique<Running>(_limits, *_clock);
    configure(running->server, _state);
    int port = 0;
    if (_preferredPort > 0 && running->server.bind_to_port("0.0.0.0", _preferredPort))
        port = _preferredPort;
    else
        port = running->server.bind_to_any_port("0.0.0.0");
    if (port <= 0)
        co_return std::nullopt;

    auto* server = &running->server;
    running->thread = std::thread([server] { server->listen_after_bind(); });
    // stop() before the accept loop has begun would not end it.
    while (!server->is_running())
        std::this_thread::yield();

    _running = std::move(running);
    _port = port;
    _url = QStringLiteral("http://%1:%2/%3").arg(*address).arg(port).arg(code());
    co_return _url;
}

QCoro::Task<void> PhoneSetupServer::stop() {
    _url.reset();
    _port = 0;
    if (!_running)
        co_return;
    // From here on nothing of this object is touched: the owner may go away while the
    // workers finish the requests already accepted.
    std::shared_ptr<Running> running(std::move(_running));
    running->server.stop();
    // The future in a local: g++ 12 destroys a temporary that spans a co_await twice.
    QFuture<void> joined = QtConcurrent::run([running] { running->thread.join(); });
    co_await joined;
}

} // namespace kivo
