#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace kivo {

// The address without user info, query or fragment: safe to show or log.
QString redactUrl(const QUrl& url);

// The address as people may see it: user info, the values of credential-like query
// parameters (password, pass, pwd, token, key, username, user, ...) and the account
// segments of Xtream stream paths (/live/USER/PASS/1.ts) replaced by "•••"; everything
// else stays, so the address is still recognisable. Text that is no address (a local
// path) comes back as it is. Stored addresses stay whole: mask only what is shown,
// printed or logged.
QString maskAddress(const QString& address);
QString maskAddress(const QUrl& url);
// Every address inside a free text (an error string, a log line) masked the same way,
// and credential-like "name=value" pairs outside any address too.
QString maskAddressesIn(QString text);

// Removes every occurrence of each secret (as typed and percent-encoded) from a
// text meant for the user, replacing it with "•••". Empty secrets are ignored.
QString removeSecrets(QString text, const QStringList& secrets);

// Percent-encodes every character except ASCII letters, digits and - _ . ! ~ * ' ( ),
// as a URI component.
QString encodeUriComponent(const QString& text);

} // namespace kivo
