#include "remote/phone_setup_server.h"

namespace kivo {

PhoneSetupServer::PhoneSetupServer(SubmitHandler onSubmit, QObject* parent)
    : QObject(parent), _onSubmit(std::move(onSubmit)) {}

PhoneSetupServer::~PhoneSetupServer() = default;

QCoro::Task<std::optional<QString>> PhoneSetupServer::start() {
    // Being built: no server yet, as on a TV without a network address.
    _url.reset();
    co_return std::nullopt;
}

QCoro::Task<void> PhoneSetupServer::stop() {
    _url.reset();
    co_return;
}

} // namespace kivo
