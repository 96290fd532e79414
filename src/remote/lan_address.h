#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

namespace kivo {

// One network interface as the system lists it.
struct NetworkInterfaceAddresses {
    QString name;         // the system's name ("wlan0", "eth0", "ethernet_32768")
    QString friendlyName; // the name people see ("Ethernet", "Wi-Fi"); may equal name
    QList<QHostAddress> addresses;
};

// The IPv4 address a phone on the home network can reach: the first usable address of
// the first wireless or wired interface ("wlan", "eth", "en" names), otherwise the
// first usable address of any interface. Loopback and link-local addresses are never
// usable; IPv6 is not considered.
std::optional<QString> chooseLanAddress(const QList<NetworkInterfaceAddresses>& interfaces);

// The machine's interfaces in the system's order; empty when they cannot be listed.
QList<NetworkInterfaceAddresses> systemInterfaces();

} // namespace kivo
