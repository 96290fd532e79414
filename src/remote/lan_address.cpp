/*
 * Copies Qt's interface list into plain entries and picks one IPv4 address from such a list, so
 * the choice itself depends only on its argument.
 */
#include "remote/lan_address.h"

#include <QNetworkInterface>

namespace kivo {

namespace {

bool usable(const QHostAddress& address) {
    if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback())
        return false;
    return (address.toIPv4Address() >> 16) != ((169u << 8) | 254u);
}

bool homeNetworkName(const QString& name) {
    const QString lower = name.toLower();
    return lower.startsWith(u"wlan") || lower.startsWith(u"eth") || lower.startsWith(u"en");
}

} // namespace

std::optional<QString> chooseLanAddress(const QList<NetworkInterfaceAddresses>& interfaces) {
    std::optional<QString> first;
    for (const auto& interface : interfaces) {
        const bool preferred = homeNetworkName(interface.name) || homeNetworkName(interface.friendlyName);
        for (const auto& address : interface.addresses) {
            if (!usable(address))
                continue;
            if (preferred)
                return address.toString();
            // Only a fallback: the loop goes on, because a later interface with a preferred name
            // still wins.
            if (!first)
                first = address.toString();
        }
    }
    return first;
}

QList<NetworkInterfaceAddresses> systemInterfaces() {
    QList<NetworkInterfaceAddresses> result;
    for (const auto& interface : QNetworkInterface::allInterfaces()) {
        NetworkInterfaceAddresses entry{interface.name(), interface.humanReadableName(), {}};
        for (const auto& address : interface.addressEntries())
            entry.addresses.append(address.ip());
        result.append(entry);
    }
    return result;
}

} // namespace kivo
