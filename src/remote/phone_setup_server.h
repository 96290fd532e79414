#pragma once

#include "base/clock.h"
#include "remote/lan_address.h"
#include "remote/request_limits.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

struct PhoneServerState;

// While the add-account screen's "From phone" tab is open, a small web server on the
// home network serves a one-page form at a random path; what a phone sends there is
// handed to the screen, which checks the account and answers with success or a message.
//
// The server answers on its own few threads; the account check runs on the thread
// that owns this object (the UI thread), handed over with a queued call, and the
// phone's connection waits for its answer up to checkTimeout.
class PhoneSetupServer : public QObject {
    Q_OBJECT
public:
    // Gets the sent details (every member a trimmed text); none means success, a text
    // is the message the phone shows.
    using SubmitHandler = std::function<QCoro::Task<std::optional<QString>>(QVariantMap)>;
    using InterfaceSource = std::function<QList<NetworkInterfaceAddresses>()>;

    static constexpr int kDefaultPort = 8765;
    static constexpr std::chrono::milliseconds kDefaultCheckTimeout = std::chrono::minutes(3);

    explicit PhoneSetupServer(SubmitHandler onSubmit, QObject* parent = nullptr);
    ~PhoneSetupServer() override;

    // The address phones open ("http://192.168.1.20:8765/abcd2345"), or none when the
    // TV has no usable network address or no port could be bound.
    QCoro::Task<std::optional<QString>> start();
    // Closes the listening server; safe when not running. Requests already accepted
    // are still answered; the task ends once the port is free and the workers are done.
    QCoro::Task<void> stop();
    std::optional<QString> url() const { return _url; }

    // The port tried first (0: let the system choose); a taken port falls back to a
    // port the system chooses. Set before start.
    void setPreferredPort(int port) { _preferredPort = port; }
    // Where the network interfaces come from (tests give their own). Set before start.
    void setInterfaceSource(InterfaceSource source) { _interfaces = std::move(source); }
    // How long a phone's request waits for the account check before it gets the
    // failure reply (the check itself goes on). Set before start.
    void setCheckTimeout(std::chrono::milliseconds timeout) { _checkTimeout = timeout; }
    // How long a connection may stay quiet, and how long it may take in all, to send its
    // request; a phone on the home network sends it at once. Set before start.
    void setReadLimits(std::chrono::milliseconds idle, std::chrono::milliseconds total) {
        _limits.idle = idle;
        _limits.total = total;
    }
    // The clock the request deadlines are read on (tests give their own). Set before start.
    void setClock(const Clock& clock) { _clock = &clock; }

    // The path code phones must use; drawn on first use and kept for this object.
    QString code();
    // The port being listened on, or 0 when not running.
    int port() const { return _port; }

    // 8 characters from "abcdefghijkmnpqrstuvwxyz23456789", drawn from the system's
    // secure random source (40 bits).
    static QString randomCode();

private:
    struct Running;

    SubmitHandler _onSubmit;
    std::optional<QString> _url;
    std::optional<QString> _code;
    int _preferredPort = kDefaultPort;
    int _port = 0;
    InterfaceSource _interfaces;
    std::chrono::milliseconds _checkTimeout = kDefaultCheckTimeout;
    RequestLimits _limits;
    const Clock* _clock = &Clock::system();
    std::shared_ptr<PhoneServerState> _state;
    std::unique_ptr<Running> _running;
};

} // namespace kivo
