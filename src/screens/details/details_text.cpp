/*
 * Builds the small texts of a details screen.
 */
#include "details_text.h"

#include "ui/format.h"

namespace kivo::details {

QString resumeText(std::chrono::seconds position) {
    // Exactly 10 seconds gives nothing; 11 gives a text.
    if (!canResume(position))
        return {};
    return QStringLiteral("Resume ") + formatDuration(position);
}

QString joinFacts(const QStringList& facts) {
    QStringList shown;
    for (const QString& fact : facts) {
        // Skipping empties avoids doubled separators: "2019", "", "Drama" becomes "2019 · Drama".
        if (!fact.isEmpty())
            shown.append(fact);
    }
    return shown.join(QStringLiteral(" · "));
}

} // namespace kivo::details
