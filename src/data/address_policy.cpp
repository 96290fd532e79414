#include "data/address_policy.h"

#include <QLatin1StringView>

namespace kivo {

namespace {

// The scheme as written before ':', or empty when the text has none. One letter before
// ':' is a Windows drive, not a scheme. A view: this runs for every entry of a catalogue.
QStringView schemeOf(QStringView address) {
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon < 2)
        return {};
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = address[i];
        const bool allowed = c.isLetter() || (i > 0 && (c.isDigit() || c == u'+' || c == u'-' || c == u'.'));
        if (!allowed || c.unicode() > 127)
            return {};
    }
    return address.first(colon);
}

// Whether the address opens with "http:" or "https:", in any case: nearly every address
// of a catalogue, told without the general rules' searches and comparisons.
bool opensAsWeb(QStringView address) {
    const auto lower = [&](qsizetype i) { return i < address.size() ? address[i].unicode() | 0x20 : 0; };
    if (lower(0) != u'h' || lower(1) != u't' || lower(2) != u't' || lower(3) != u'p')
        return false;
    const qsizetype colon = lower(4) == u's' ? 5 : 4;
    return colon < address.size() && address[colon] == u':';
}

bool is(QStringView scheme, QLatin1StringView name) {
    return scheme.compare(name, Qt::CaseInsensitive) == 0;
}

bool isWeb(QStringView scheme) {
    return is(scheme, QLatin1StringView("http")) || is(scheme, QLatin1StringView("https"));
}

} // namespace

bool isPlayableAddress(QStringView address, AddressOrigin origin) {
    if (address.isEmpty() || address.contains(QChar(0)))
        return false;
    if (opensAsWeb(address))
        return true;
    const QStringView scheme = schemeOf(address);
    // Every protocol the engine plays over the network, and nothing else.
    static constexpr QLatin1StringView streaming[] = {
        QLatin1StringView("http"),  QLatin1StringView("https"), QLatin1StringView("rtmp"),
        QLatin1StringView("rtmps"), QLatin1StringView("rtsp"),  QLatin1StringView("rtsps"),
        QLatin1StringView("udp"),   QLatin1StringView("rtp"),   QLatin1StringView("srt"),
        QLatin1StringView("mms"),   QLatin1StringView("mmsh")};
    for (const QLatin1StringView name : streaming) {
        if (is(scheme, name))
            return true;
    }
    if (origin == AddressOrigin::Remote)
        return false;
    return scheme.isEmpty() || is(scheme, QLatin1StringView("file"));
}

QString pictureOrEmpty(QString address, AddressOrigin origin) {
    // Trimming leaves such an address as it is.
    if (opensAsWeb(address)) {
        if (address.contains(QChar(0)))
            return {};
        return address;
    }
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QChar(0)))
        return {};
    const QStringView scheme = schemeOf(trimmed);
    if (isWeb(scheme))
        return address;
    const bool localFile =
        is(scheme, QLatin1StringView("file")) ||
        (scheme.isEmpty() &&
         (trimmed.startsWith(QLatin1Char('/')) || trimmed.startsWith(QLatin1Char('\\')) ||
          trimmed.startsWith(QLatin1Char('~')) || (trimmed.size() > 1 && trimmed[1] == u':')));
    if (localFile)
        return origin == AddressOrigin::Local ? address : QString();
    // Any other scheme (data:, smb:, qrc:, image:) is refused; a bare name is no address
    // the picture loader can reach and is left as the provider wrote it.
    return scheme.isEmpty() ? address : QString();
}

} // namespace kivo
