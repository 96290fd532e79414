#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <chrono>

namespace kivo::details {

// A movie or an episode watched up to this far starts again from the beginning.
inline constexpr std::chrono::seconds resumeThreshold{10};

inline bool canResume(std::chrono::seconds position) {
    return position > resumeThreshold;
}

// "Resume 12:05"; empty when the position is too small to resume from.
QString resumeText(std::chrono::seconds position);

inline QString favoriteText(bool favorite) {
    return favorite ? QCoreApplication::translate("kivo::details", "In favorites")
                    : QCoreApplication::translate("kivo::details", "Add to favorites");
}

// The facts of a details header, joined with " · ", empty ones left out.
QString joinFacts(const QStringList& facts);

} // namespace kivo::details
