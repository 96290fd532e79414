/*
 * Turns the remote JSON document into build limits and the texts shown about updates. parse
 * accepts untrusted shapes: text that is not a JSON object gives the defaults, and within an
 * object each field falls back separately. The text methods do not compare builds themselves, so
 * callers check retires or hasNotice first.
 */
#include "state/remote_config.h"

#include "base/build_settings.h"
#include "data/json_reader.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>

namespace kivo {

namespace {

// A JSON number gives its integer part; anything else its text read as a decimal
// integer, 0 when it is not one.
qint64 buildNumberOf(const QJsonValue& value) {
    if (value.isDouble()) {
        const double whole = std::trunc(value.toDouble());
        constexpr double limit = 9.2e18;
        // Converting a double outside the qint64 range is undefined, so it is clamped first;
        // 9.2e18 lies just under the maximum of about 9.22e18. In range, 12.9 gives 12 and -3.7
        // gives -3.
        return static_cast<qint64>(std::clamp(whole, -limit, limit));
    }
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?[0-9]+$)"));
    const QString text = jsonText(value).value_or(QString()).trimmed();
    // The whole text must be digits with an optional sign: " 42 " gives 42 after trimming, while
    // "12.5" and "v12" give 0.
    if (!decimal.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    // Digits alone can still overflow qint64, and that gives 0 too.
    return ok ? number : 0;
}

} // namespace

RemoteConfig RemoteConfig::defaults() {
    return RemoteConfig{.updateUrl = settings::defaultUpdateUrl()};
}

RemoteConfig RemoteConfig::parse(const QString& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON with another top level, such as an array, is refused as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return defaults();
    const QJsonObject object = document.object();
    return RemoteConfig{
        .minBuild = buildNumberOf(object.value(QStringLiteral("minBuild"))),
        .latestBuild = buildNumberOf(object.value(QStringLiteral("latestBuild"))),
        .updateUrl =
            jsonText(object.value(QStringLiteral("updateUrl"))).value_or(settings::defaultUpdateUrl()),
        .message = jsonText(object.value(QStringLiteral("message"))).value_or(QString()),
    };
}

QString RemoteConfig::noticeText() const {
    // The document's message replaces the standard sentence entirely; the update address is not
    // added to it.
    if (!message.isEmpty())
        return message;
    return QCoreApplication::translate("kivo::RemoteConfig", "A new version of Kivo Player is available: %1")
        .arg(updateUrl);
}

QString RemoteConfig::updateScreenText() const {
    // A desktop program: the new version is downloaded from the update address (no
    // application store offers it).
    return QCoreApplication::translate(
               "kivo::RemoteConfig", "This version is no longer supported. Download the new version from %1")
        .arg(updateUrl);
}

QString RemoteConfig::updateTitle() {
    return QCoreApplication::translate("kivo::RemoteConfig", "Please update Kivo Player");
}

} // namespace kivo
