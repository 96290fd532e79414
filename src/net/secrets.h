#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace kivo {

// The address without user info, query or fragment: safe to show or log.
QString redactUrl(const QUrl& url);

// The address as people may see it: what is known to be a credential replaced by "•••"
// and everything else left, so the address is still recognisable and, for a public one,
// still the address. Known to be a credential: the user info, the values of
// credential-named query parameters (password, pass, pwd, token, key, username, user,
// ...), and each of `secrets` (the account's own user name and password) wherever it
// appears, as in an Xtream stream path (/live/USER/PASS/1.ts). A path that merely looks
// like one (/live/a/b/...) is no credential. Text that is no address (a local path) comes
// back as it is. Stored addresses stay whole: mask only what is shown, printed or logged.
QString maskAddress(const QString& address, const QStringList& secrets = {});
QString maskAddress(const QUrl& url);

// The credentials an address carries itself: the user name and password of its user
// info and the values of its credential-named query parameters (a playlist link's
// username and password). The addresses a playlist lists often carry the same ones.
QStringList credentialsIn(const QString& address);
// Every address inside a free text (an error string, a log line) masked the same way,
// and credential-like "name=value" pairs outside any address too.
QString maskAddressesIn(QString text);

// Removes every occurrence of each secret (as typed and percent-encoded) that stands on
// its own (no letter or digit right before or after it) from a text meant for the user,
// replacing it with "•••". Empty secrets are ignored.
QString removeSecrets(QString text, const QStringList& secrets);

// Percent-encodes every character except ASCII letters, digits and - _ . ! ~ * ' ( ),
// as a URI component.
QString encodeUriComponent(const QString& text);

} // namespace kivo
