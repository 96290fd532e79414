#pragma once

#include "data/iptv_models.h"

#include <QStringList>
#include <exception>

namespace kivo::cli {

// The short human summary of a catalogue: counts per list and per category.
QStringList catalogSummary(const CatalogSnapshot& snapshot);
QStringList guideSummary(const EpgGuide& guide);

// The sentence the player shows for a failed load: a login refusal verbatim,
// anything else as "Could not reach the server…" with the failure's description,
// any of the secrets removed from it.
QString userFacingFailure(const std::exception& failure, const QStringList& secrets);

} // namespace kivo::cli
