#include "state/remote_config.h"

#include "state/build_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>

namespace kivo {

namespace {

// The string form of a JSON value, as a person would write it; none when missing or null.
std::optional<QString> textOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::trunc(d) == d && std::abs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QString::fromUtf8(
            QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

// A JSON number gives its integer part; anything else its text read as a decimal
// integer, 0 when it is not one.
qint64 buildNumberOf(const QJsonValue& value) {
    if (value.isDouble()) {
        const double whole = std::trunc(value.toDouble());
        constexpr double limit = 9.2e18;
        return static_cast<qint64>(std::clamp(whole, -limit, limit));
    }
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?[0-9]+$)"));
    const QString text = textOf(value).value_or(QString()).trimmed();
    if (!decimal.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    return ok ? number : 0;
}

} // namespace

RemoteConfig RemoteConfig::defaults() {
    return RemoteConfig{.updateUrl = settings::defaultUpdateUrl()};
}

RemoteConfig RemoteConfig::parse(const QString& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return defaults();
    const QJsonObject object = document.object();
    return RemoteConfig{
        .minBuild = buildNumberOf(object.value(QStringLiteral("minBuild"))),
        .latestBuild = buildNumberOf(object.value(QStringLiteral("latestBuild"))),
        .updateUrl = textOf(object.value(QStringLiteral("updateUrl"))).value_or(settings::defaultUpdateUrl()),
        .message = textOf(object.value(QStringLiteral("message"))).value_or(QString()),
    };
}

QString RemoteConfig::noticeText() const {
    if (!message.isEmpty())
        return message;
    return QStringLiteral("A new version of Kivo Player is available: ") + updateUrl;
}

QString RemoteConfig::updateScreenText() const {
    return QStringLiteral("This version is no longer supported. Get the new one from Google Play or ") +
           updateUrl;
}

QString RemoteConfig::updateTitle() {
    return QStringLiteral("Please update Kivo Player");
}

} // namespace kivo
