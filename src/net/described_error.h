#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace kivo {

// A failure that carries a text for people: a complete sentence, or the failure's own
// description that a fixed sentence quotes. what() gives the same text in UTF-8.
class DescribedError : public std::exception {
public:
    explicit DescribedError(QString description)
        : _description(std::move(description)), _utf8(_description.toUtf8()) {}
    const QString& description() const { return _description; }
    const char* what() const noexcept override { return _utf8.constData(); }

private:
    QString _description;
    QByteArray _utf8;
};

} // namespace kivo
