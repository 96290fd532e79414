#include "net/secrets.h"

namespace kivo {

QString redactUrl(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString encodeUriComponent(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

QString removeSecrets(QString text, const QStringList& secrets) {
    static const QString mask = QStringLiteral("•••");
    for (const QString& secret : secrets) {
        const QString trimmed = secret.trimmed();
        if (trimmed.isEmpty())
            continue;
        for (const QString& form : {trimmed, encodeUriComponent(trimmed), QString::fromLatin1(QUrl::toPercentEncoding(trimmed))}) {
            text.replace(form, mask);
        }
    }
    return text;
}

} // namespace kivo
