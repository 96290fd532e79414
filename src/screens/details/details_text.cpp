#include "details_text.h"

#include "ui/format.h"

#include <QCoreApplication>

namespace kivo::details {

QString resumeText(std::chrono::seconds position) {
    // Exactly 10 seconds still gives an empty text; 11 gives a label.
    if (!canResume(position))
        return {};
    return QCoreApplication::translate("kivo::details", "Resume %1").arg(formatDuration(position));
}

QString joinFacts(const QStringList& facts) {
    QStringList shown;
    for (const QString& fact : facts) {
        // Skipping empty facts avoids doubled separators: "HD", "", "2020" becomes "HD · 2020".
        if (!fact.isEmpty())
            shown.append(fact);
    }
    return shown.join(QStringLiteral(" · "));
}

} // namespace kivo::details
