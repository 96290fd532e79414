#include "data/address_policy.h"

#include <QLatin1StringView>

namespace kivo {

namespace {

// The scheme as written before ':' (lower-cased), or empty when the text has none. One
// letter before ':' is a Windows drive, not a scheme.
QString schemeOf(QStringView address) {
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon < 2)
        return {};
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = address[i];
        const bool allowed = c.isLetter() || (i > 0 && (c.isDigit() || c == u'+' || c == u'-' || c == u'.'));
        if (!allowed || c.unicode() > 127)
            return {};
    }
    return address.first(colon).toString().toLower();
}

bool isWeb(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

bool isPlayableAddress(QStringView address, AddressOrigin origin) {
    if (address.isEmpty() || address.contains(QChar(0)))
        return false;
    const QString scheme = schemeOf(address);
    if (isWeb(scheme) || scheme == QLatin1String("rtmp") || scheme == QLatin1String("rtsp") ||
        scheme == QLatin1String("udp") || scheme == QLatin1String("rtp"))
        return true;
    if (origin == AddressOrigin::Remote)
        return false;
    return scheme.isEmpty() || scheme == QLatin1String("file");
}

QString pictureOrEmpty(const QString& address, AddressOrigin origin) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QChar(0)))
        return {};
    const QString scheme = schemeOf(trimmed);
    if (isWeb(scheme))
        return address;
    const bool localFile =
        scheme == QLatin1String("file") ||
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
