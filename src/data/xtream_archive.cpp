/*
 * Builds the request for a channel's programme table and turns the JSON answer into listings
 * sorted by start. Each element passes through small readers that accept a value as number or
 * text, because the type may vary. An element whose times are unusable is dropped alone, and the
 * rest of the answer is kept.
 */
#include "data/xtream_archive.h"

#include "data/control_characters.h"
#include "data/json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringBuilder>
#include <QTimeZone>
#include <algorithm>
#include <optional>

namespace kivo::xtream {

namespace {

// A missing value reads as empty text, which is no number, so it gives none rather than 0.
std::optional<qint64> seconds(const QJsonValue& value) {
    if (value.isDouble())
        return qint64(value.toDouble());
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// As text only "1" counts as set; "true" does not.
bool flag(const QJsonValue& value) {
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    return value.toString().trimmed() == QLatin1StringView("1");
}

// Servers write the titles in base64; a title that does not decode so is taken as written.
QString titleOf(const QJsonValue& value) {
    const QByteArray written = value.toString().toLatin1();
    // Without the abort option Qt skips characters foreign to base64, and a plain title would
    // decode to garbage instead of failing.
    const auto decoded = QByteArray::fromBase64Encoding(written, QByteArray::Base64Encoding |
                                                                     QByteArray::AbortOnBase64DecodingErrors);
    // Falls back to the value itself, not to `written`, which has lost the characters outside
    // Latin-1.
    return dropControlCharacters(decoded ? QString::fromUtf8(*decoded) : value.toString());
}

} // namespace

QString archiveTableAddress(const AddressParts& parts, const QString& streamId) {
    return parts.api() % u"&action=get_simple_data_table&stream_id=" % streamId;
}

QList<ArchiveListing> parseArchiveTable(const QByteArray& body) {
    const QJsonValue listings = decodeJson(body).toObject().value(QLatin1StringView("epg_listings"));
    QList<ArchiveListing> found;
    for (const QJsonValue& element : listings.toArray()) {
        const QJsonObject listing = element.toObject();
        const std::optional<qint64> start = seconds(listing.value(QLatin1StringView("start_timestamp")));
        const std::optional<qint64> stop = seconds(listing.value(QLatin1StringView("stop_timestamp")));
        // Also drops listings that end at or before their start.
        if (!start || !stop || *stop <= *start)
            continue;
        found.append({titleOf(listing.value(QLatin1StringView("title"))),
                      QDateTime::fromSecsSinceEpoch(*start, QTimeZone::utc()),
                      QDateTime::fromSecsSinceEpoch(*stop, QTimeZone::utc()),
                      flag(listing.value(QLatin1StringView("has_archive")))});
    }
    // Stable, so listings with the same start keep the answer's order.
    std::stable_sort(found.begin(), found.end(),
                     [](const ArchiveListing& a, const ArchiveListing& b) { return a.start < b.start; });
    return found;
}

} // namespace kivo::xtream
