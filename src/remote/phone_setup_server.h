#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

// While the add-account screen's "From phone" tab is open, a small web server on the
// home network serves a one-page form at a random path; what a phone sends there is
// handed to the screen, which checks the account and answers with success or a message.
class PhoneSetupServer : public QObject {
    Q_OBJECT
public:
    // Gets the sent details (every member a trimmed text); none means success, a text
    // is the message the phone shows.
    using SubmitHandler = std::function<QCoro::Task<std::optional<QString>>(QVariantMap)>;

    explicit PhoneSetupServer(SubmitHandler onSubmit, QObject* parent = nullptr);
    ~PhoneSetupServer() override;

    // The address phones open ("http://192.168.1.20:8765/abcd2345"), or none when the
    // TV has no usable network address or no port could be bound.
    QCoro::Task<std::optional<QString>> start();
    // Closes the listening server; safe when not running.
    QCoro::Task<void> stop();
    std::optional<QString> url() const { return _url; }

private:
    SubmitHandler _onSubmit;
    std::optional<QString> _url;
};

} // namespace kivo
