#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace kivo {

// The address without user info, query or fragment: safe to show or log.
QString redactUrl(const QUrl& url);

// Removes every occurrence of each secret (as typed and percent-encoded) from a
// text meant for the user, replacing it with "•••". Empty secrets are ignored.
QString removeSecrets(QString text, const QStringList& secrets);

// Percent-encodes every character except ASCII letters, digits and - _ . ! ~ * ' ( ),
// as a URI component.
QString encodeUriComponent(const QString& text);

} // namespace kivo
