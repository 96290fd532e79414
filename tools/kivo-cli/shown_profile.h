#pragma once

#include "data/iptv_models.h"

#include <QJsonObject>

namespace kivo::cli {

// A stored profile as the profile commands print it with --json: shown in a terminal and
// maybe pasted elsewhere, so never the password itself, nor an address that carries it
// (user info, a playlist's or guide's query, the account's own name and password).
QJsonObject shownProfile(const IptvProfile& profile, bool active);

} // namespace kivo::cli
