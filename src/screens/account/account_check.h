#pragma once

#include "data/iptv_client_service.h"
#include "data/iptv_models.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace kivo::account {

// The sentences of an account check, shared by the add-account screen and kivo-cli so
// that a terminal and the TV say the same thing. Each is asked for when it is shown, in
// the interface's language; kivo-cli installs no translation, so it prints the English.
inline QString unreachableMessage() {
    return QCoreApplication::translate(
        "kivo::account", "Could not reach the server. Check the address and the internet connection.");
}
inline QString phoneUnreachableMessage() {
    return QCoreApplication::translate(
        "kivo::account", "The TV could not reach the server. Check the address and the internet connection.");
}
inline QString freeListFailedMessage() {
    return QCoreApplication::translate(
        "kivo::account", "Could not load the free channel list. Check the internet connection.");
}
inline QString missingXtreamMessage() {
    return QCoreApplication::translate("kivo::account", "Enter the server, username and password.");
}
inline QString missingPlaylistMessage() {
    return QCoreApplication::translate("kivo::account", "Enter the playlist link.");
}
inline QString missingPortalMessage() {
    return QCoreApplication::translate("kivo::account", "Enter the portal address and the MAC address.");
}
inline QString webGuideMessage() {
    return QCoreApplication::translate(
        "kivo::account",
        "Enter the TV guide link as a web address (http:// or https://), or leave it empty.");
}
inline QString screenClosedMessage() {
    return QCoreApplication::translate("kivo::account", "The TV screen was closed. Open it again on the TV.");
}
inline QString alreadyCheckingMessage() {
    return QCoreApplication::translate("kivo::account",
                                       "The TV is already checking an account. Wait a moment.");
}

// What the screen shows while a check waits for this stage of the load.
QString stageMessage(IptvClientService::LoadStage stage);

// What a failed check of a typed account shows: a provider's refusal word for word, an
// account that could not be stored the sentence AppState::savingFailureMessage gives
// ("The disk is full: the account could not be saved."), anything else the fixed
// unreachable sentence. Descriptions of transfer failures are
// never shown, so no address with credentials in it can reach the screen.
QString checkFailureMessage(std::exception_ptr failure, const QString& otherwise = unreachableMessage());

// The message for a profile whose required details are missing, or none when it may
// be checked: an M3U profile needs its playlist link, a portal its address and MAC, any
// other kind its server and user name (the password may be empty).
std::optional<QString> missingDetails(const IptvProfile& profile);

// The public free-channel playlists, in the order the screen shows them.
struct FreeChannelList {
    QString label; // in English, marked for translation: shown through shownLabel()
    QString path; // under freePlaylistBase()
};
const QList<FreeChannelList>& freeChannelLists();
QString shownLabel(const FreeChannelList& list);
QString freeListAddress(const FreeChannelList& list);

// A new profile's id: the time in milliseconds since 1970, in decimal.
QString newProfileId();

} // namespace kivo::account
