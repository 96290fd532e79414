#pragma once

#include "data/iptv_models.h"
#include "kivo_version.h"
#include "net/http_client.h"
#include "subtitles/subtitle_models.h"

#include <QByteArrayView>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace kivo {

// How long and how large the service's requests may get; tests shrink them.
struct SubtitleServiceLimits {
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(12);
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(15);
    // A catalogue search or a subtitle list: a few hundred kilobytes at most.
    RequestOptions addonAnswer{.deadline = std::chrono::seconds(30), .maxBytes = qint64(4) << 20};
    // A subtitle file is never this big; a larger answer is refused before it is stored.
    RequestOptions subtitleFile{.deadline = std::chrono::seconds(60), .maxBytes = qint64(20) << 20};
};

// Finds subtitles for a movie or an episode from its display name alone, through a
// public metadata catalogue add-on (title -> IMDb id) and a public OpenSubtitles-backed
// subtitles add-on (IMDb id -> files); downloads a chosen file and stores it as UTF-8.
//
// The search never fails towards its caller: every problem ends in an empty list.
// Only downloadSubtitleToLocalFile reports failures.
//
// Coroutines take their arguments by value: a caller's temporaries may be gone
// after the first suspension.
class OpenSubtitlesService : public QObject {
    Q_OBJECT
public:
    // The product and its version, as the add-ons see it.
    static constexpr const char* userAgent = "KivoPlayer v" KIVO_VERSION;
    // Entries of one subtitle list that are looked at.
    static constexpr int maxListedEntries = 60;
    // A subtitle file is never this big; a larger answer (or local file) is refused
    // before it is stored.
    static constexpr qint64 maxSubtitleBytes = 20 * 1024 * 1024;

    explicit OpenSubtitlesService(QObject* parent = nullptr);
    explicit OpenSubtitlesService(SubtitleServiceLimits limits, QObject* parent = nullptr);

    HttpClient& http() { return _http; }

    // --- Search ---------------------------------------------------------------------
    // Results in rank order; lang "" means any language.
    QCoro::Task<QList<OnlineSubtitleResult>> searchSubtitles(QString lang, QString query);
    // The same search for callers that tell "nothing found" from "could not search":
    // throws SubtitleSearchError when no service answered and none found anything.
    QCoro::Task<QList<OnlineSubtitleResult>> findSubtitles(QString lang, QString query);
    QCoro::Task<QList<SubtitleSource>> fetchFreeOnlineSubtitlesForTitle(QString title, QString lang);

    static ParsedMediaTitle _parseXtreamMediaTitle(const QString& name);
    static bool _langMatches(const QString& code, const QString& wanted);
    static int _langPriority(const QString& code, const QString& wanted);
    // Wanted two-letter code -> the codes that count as that language.
    static const QHash<QString, QStringList>& languageAliases();

    // --- Download and decoding ------------------------------------------------------
    // Downloads, decodes and writes the file; completes with its full path. Throws
    // SubtitleDownloadError.
    QCoro::Task<QString> downloadSubtitleToLocalFile(OnlineSubtitleResult result);
    // "kivo_subtitles" in the user's temporary folder.
    static QString subtitleFolder();
    // The folder, made or checked: a real folder (no link) of this user's, readable by
    // nobody else (0700). When the shared temporary folder holds one of another user's
    // under that name, this user's is "kivo_subtitles-" + the user's number beside it.
    // Throws SubtitleDownloadError when neither can be had.
    static QString ownSubtitleFolder();
    // "sub_" + lang + "_" + 32 hexadecimal digits of the SHA-256 of the id + ".srt", the
    // language's characters outside [A-Za-z0-9_-] replaced by "_": never a path separator
    // or "..", and nothing of the address (whose query may hold a key) in the name.
    static QString subtitleFileName(const OnlineSubtitleResult& result);

    // A local subtitle file decoded the same way. Throws SubtitleDownloadError when it
    // cannot be read, is not a regular file or is larger than maxSubtitleBytes.
    static QString decodeSubtitleFile(const QString& path);
    // UTF-16 after its byte-order mark, else strict UTF-8 (without a leading byte-order
    // mark), else Windows-1256.
    static QString decodeSubtitleBytesSmart(const QByteArray& bytes);
    static QString _decodeWindows1256(QByteArrayView bytes);

private:
    // One content type ("movie" or "series") of the search; throws on any failure.
    QCoro::Task<QList<SubtitleSource>> _searchContentType(QString type, ParsedMediaTitle parsed,
                                                          QString lang);
    // Throws SubtitleSearchError when every content type failed to answer.
    QCoro::Task<QList<SubtitleSource>> _findForTitle(QString title, QString lang);
    QCoro::Task<QJsonObject> _getJsonObject(QUrl url);

    SubtitleServiceLimits _limits;
    HttpClient _http;
};

} // namespace kivo
