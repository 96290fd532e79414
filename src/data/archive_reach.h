#pragma once

#include "data/catchup_address.h"
#include "net/http_client.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

// Which of a programme's archive addresses the provider serves. Servers answer the forms
// they do not know with 404 or 500 and the programmes they no longer hold with 404: each
// address is asked in turn until one answers 2xx, and only its answer's start is read.
struct ArchiveReach {
    // The first candidate that answered, when one did.
    std::optional<ArchiveCandidate> answered;
    // Every candidate that was asked answered 404 or 410: the programme is gone, as
    // opposed to refused (401, 403, 5xx and the like).
    bool allGone = false;

    static constexpr const char* goneText =
        QT_TRANSLATE_NOOP("kivo::ArchiveReach", "This programme is no longer in the archive.");
    static constexpr const char* refusedText =
        QT_TRANSLATE_NOOP("kivo::ArchiveReach", "The provider refused the archive.");
    // One of the texts above in the interface's language.
    static QString shown(const char* text);
    // What the viewer is told when none answered.
    QString failureText() const;
};

// Asks each candidate in turn (at most `timeout` each). A transfer that fails without an
// answer (no connection, a time-out) ends the asking: the next form would not fare better.
// Throws TransferError then.
QCoro::Task<ArchiveReach> reachArchive(HttpClient& http, QList<ArchiveCandidate> candidates,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(15));

} // namespace kivo
