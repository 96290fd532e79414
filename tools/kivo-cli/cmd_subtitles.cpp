#include "cli.h"
#include "subtitles/opensubtitles_service.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>

namespace kivo::cli {

namespace {

QCoro::Task<int> searchCommand(Arguments arguments) {
    if (arguments.positionals.isEmpty())
        throw CliFailure(QStringLiteral("Give the title to search for."));
    const QString lang = arguments.value(QStringLiteral("lang")).value_or(QString());
    const QString query = arguments.positionals.join(QLatin1Char(' '));
    OpenSubtitlesService service;
    const QList<OnlineSubtitleResult> results = co_await service.searchSubtitles(lang, query);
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
    const QString path = co_await service.downloadSubtitleToLocalFile(wanted);
    printLine(path);
    co_return 0;
}

QCoro::Task<int> decodeCommand(Arguments arguments) {
    if (arguments.positionals.size() != 1)
        throw CliFailure(QStringLiteral("Give one subtitle file."));
    QFile file(arguments.positionals.first());
    if (!file.open(QIODevice::ReadOnly))
        throw CliFailure(QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
    // Exactly the decoded text, so the output can be compared with a stored file.
    const QByteArray text = OpenSubtitlesService::decodeSubtitleBytesSmart(file.readAll()).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
    co_return 0;
}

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
