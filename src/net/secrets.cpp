#include "net/secrets.h"

#include <QRegularExpression>

namespace kivo {

namespace {

const QString mask = QStringLiteral("•••");

// Parameter names that carry account secrets in the addresses of IPTV providers, guide
// services and subtitle services. The user name counts too: with the password it is the
// account, and providers often use the same word for both.
const QString credentialNames =
    QStringLiteral("password|passwd|pass|pwd|token|access_token|auth|key|api_key|apikey|username|user|login");

// name=value, where name is a whole parameter name (after ?, &, ; or the start of a
// word) and value runs to the next separator.
const QRegularExpression& credentialPair() {
    static const QRegularExpression pattern(
        QStringLiteral(R"((^|[?&;\s"'(])(%1)=([^&#;\s"'<>)]*))").arg(credentialNames),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// scheme://user:password@host: the user info is everything between "//" and the last
// "@" before the path.
const QRegularExpression& userInfo() {
    static const QRegularExpression pattern(QStringLiteral(R"(^([A-Za-z][A-Za-z0-9+.-]*://)([^/?#\s]*)@)"));
    return pattern;
}

// An address inside a free text: a scheme, "://" and everything up to white space or
// a quote.
const QRegularExpression& embeddedAddress() {
    static const QRegularExpression pattern(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s"'<>]+)"));
    return pattern;
}

QString maskPairs(QString text) {
    text.replace(credentialPair(), QStringLiteral("\\1\\2=") + mask);
    return text;
}

} // namespace

QString redactUrl(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString maskAddress(const QString& address, const QStringList& secrets) {
    // Worked on as text rather than through QUrl: a QUrl rewrites (and may drop) what it
    // finds malformed, and what is shown must be the address as typed, minus the secrets.
    // Most addresses of a catalogue have neither user info nor a query: the patterns run
    // only where they may find something.
    QString text = removeSecrets(address, secrets);
    if (text.contains(QLatin1Char('@')))
        text.replace(userInfo(), QStringLiteral("\\1") + mask + QLatin1Char('@'));
    if (text.contains(QLatin1Char('=')))
        text = maskPairs(std::move(text));
    return text;
}

QStringList credentialsIn(const QString& address) {
    QStringList found;
    const QUrl url(address.trimmed());
    if (!url.isValid())
        return found;
    for (const QString& part : {url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded)}) {
        if (!part.isEmpty())
            found << part;
    }
    static const QRegularExpression name(QStringLiteral("^(%1)$").arg(credentialNames),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& pair : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals <= 0 || !name.match(pair.left(equals)).hasMatch())
            continue;
        const QString value = QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8());
        if (!value.isEmpty())
            found << value;
    }
    return found;
}

QString maskAddress(const QUrl& url) {
    return maskAddress(url.toString());
}

QString maskAddressesIn(QString text) {
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (auto it = embeddedAddress().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += maskAddress(match.captured());
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return maskPairs(std::move(out));
}

QString encodeUriComponent(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

QString removeSecrets(QString text, const QStringList& secrets) {
    // Only where the secret stands on its own (no letter or digit right before or after
    // it): a path segment, a query value, user info, a word. A one-letter password is
    // then masked as "/live/u/•••/1.ts", not in every "p" of "http".
    const auto standsAlone = [](const QString& in, qsizetype at, qsizetype length) {
        const auto isWordChar = [](QChar c) { return c.isLetterOrNumber(); };
        // A percent escape before it ("%2F", "%3D") ends in a letter or digit, yet is a separator.
        const bool escapeBefore = at >= 3 && in[at - 3] == u'%';
        return (at == 0 || !isWordChar(in[at - 1]) || escapeBefore) &&
               (at + length >= in.size() || !isWordChar(in[at + length]));
    };
    for (const QString& secret : secrets) {
        const QString trimmed = secret.trimmed();
        if (trimmed.isEmpty())
            continue;
        for (const QString& form :
             {trimmed, encodeUriComponent(trimmed), QString::fromLatin1(QUrl::toPercentEncoding(trimmed))}) {
            for (qsizetype at = text.indexOf(form); at >= 0; at = text.indexOf(form, at)) {
                if (standsAlone(text, at, form.size())) {
                    text.replace(at, form.size(), mask);
                    at += mask.size();
                } else {
                    at += 1;
                }
            }
        }
    }
    return text;
}

} // namespace kivo
