/*
 * Offers online subtitle search, download of one subtitle to a local file, and decoding of a
 * subtitle file to standard output. The three commands are independent coroutines that share no
 * state and meet only in the registration at the end. Search and decode translate their service's
 * error type into a CliFailure; get lets whatever the download throws travel on to its caller.
 */
#include "cli.h"
#include "net/secrets.h"
#include "subtitles/opensubtitles_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>

namespace kivo::cli {

namespace {

QCoro::Task<int> searchCommand(Arguments arguments) {
    if (arguments.positionals.isEmpty())
        throw CliFailure(QStringLiteral("Give the title to search for."));
    const QString lang = arguments.value(QStringLiteral("lang")).value_or(QString());
    // The words of the title need no quoting in the shell: three separate positionals are joined
    // into one query with single spaces.
    const QString query = arguments.positionals.join(QLatin1Char(' '));
    OpenSubtitlesService service;
    QList<OnlineSubtitleResult> results;
    try {
        // A search that could not be made is no "nothing found": it fails with its reason.
        QCoro::Task<QList<OnlineSubtitleResult>> searching = service.findSubtitles(lang, query);
        results = co_await std::move(searching);
    } catch (const SubtitleSearchError& failure) {
        // The failure description passes through maskAddressesIn before it becomes part of the
        // message.
        throw CliFailure(QStringLiteral("Could not search online subtitles.\n(") +
                         maskAddressesIn(failure.description()) + QLatin1Char(')'));
    }
    // The output is JSON whether or not --json is given, and a search without matches prints an
    // empty array.
    QJsonArray list;
    for (const OnlineSubtitleResult& result : results) {
        list.append(QJsonObject{{QStringLiteral("id"), result.id},
                                {QStringLiteral("title"), result.title},
                                {QStringLiteral("lang"), result.lang},
                                {QStringLiteral("downloadUrl"), result.downloadUrl}});
    }
    printJson(list);
    co_return 0;
}

QCoro::Task<int> getCommand(Arguments arguments) {
    if (arguments.positionals.size() != 1)
        throw CliFailure(QStringLiteral("Give one subtitle address."));
    // The address also serves as the id when --id is not given, and the language falls back to
    // "und", the standard code for an undetermined language.
    const QString url = arguments.positionals.first();
    // A named value, not a temporary: GCC 12 destroys class temporaries built inside a
    // co_await expression twice.
    const OnlineSubtitleResult wanted{
        .id = arguments.value(QStringLiteral("id")).value_or(url),
        .title = {},
        .lang = arguments.value(QStringLiteral("lang")).value_or(QStringLiteral("und")),
        .downloadUrl = url,
    };
    OpenSubtitlesService service;
    // wanted and the task are both locals of the coroutine frame, so they last until the download
    // has finished.
    QCoro::Task<QString> downloading = service.downloadSubtitleToLocalFile(wanted);
    const QString path = co_await std::move(downloading);
    printLine(path);
    co_return 0;
}

// Nothing is awaited here; the co_return alone makes this a coroutine, which gives it the same
// signature as the other commands.
QCoro::Task<int> decodeCommand(Arguments arguments) {
    if (arguments.positionals.size() != 1)
        throw CliFailure(QStringLiteral("Give one subtitle file."));
    QByteArray text;
    try {
        // Exactly the decoded text, so the output can be compared with a stored file.
        text = OpenSubtitlesService::decodeSubtitleFile(arguments.positionals.first()).toUtf8();
    } catch (const SubtitleDownloadError& failure) {
        throw CliFailure(failure.message());
    }
    // Written by length instead of through printLine, so that no line end is added and a zero byte
    // in the text does not cut it short.
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
    co_return 0;
}

// The && chain registers from left to right and stops at the first call that returns false,
// leaving the later commands unregistered. valueOptions names the options that are followed by a
// value.
const bool registered = registerCommand(Command{
                            .words = {QStringLiteral("subtitles"), QStringLiteral("search")},
                            .usage = QStringLiteral("subtitles search QUERY [--lang CODE]"),
                            .valueOptions = {QStringLiteral("lang")},
                            .run = searchCommand,
                        }) &&
                        registerCommand(Command{
                            .words = {QStringLiteral("subtitles"), QStringLiteral("get")},
                            .usage = QStringLiteral("subtitles get URL [--lang CODE] [--id ID]"),
                            .valueOptions = {QStringLiteral("lang"), QStringLiteral("id")},
                            .run = getCommand,
                        }) &&
                        registerCommand(Command{
                            .words = {QStringLiteral("subtitles"), QStringLiteral("decode")},
                            .usage = QStringLiteral("subtitles decode FILE"),
                            .valueOptions = {},
                            .run = decodeCommand,
                        });

} // namespace

} // namespace kivo::cli
