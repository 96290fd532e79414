#pragma once

#include "net/described_error.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace kivo {

// One subtitle file found online: passed from the search to the player and on to
// the download.
struct OnlineSubtitleResult {
    // The file's address as the service gave it; the local file name derives from it.
    QString id;
    // "Online #" and a number counted per language.
    QString title;
    // Trimmed, lower-case code as the service gave it ("eng", "fa", "per"); "und" when none.
    QString lang = QStringLiteral("und");
    // Where the file is fetched from; empty when unknown.
    QString downloadUrl;

    bool operator==(const OnlineSubtitleResult&) const = default;
};

// What a provider's display name says about the item: the search text and the
// markers found in the name.
struct ParsedMediaTitle {
    QString title;
    bool isSeries = false;
    std::optional<int> season;
    std::optional<int> episode;
    std::optional<int> year;

    bool operator==(const ParsedMediaTitle&) const = default;
};

// A subtitle that could not be downloaded or stored; the message is a complete sentence.
class SubtitleDownloadError : public DescribedError {
public:
    using DescribedError::DescribedError;
    const QString& message() const { return description(); }
};

// A search that could not be made (the service refused, stalled or answered with an
// error): unlike an empty list, it says nothing about whether subtitles exist. The
// description is the reason alone, in plain words.
class SubtitleSearchError : public DescribedError {
public:
    using DescribedError::DescribedError;
};

} // namespace kivo
