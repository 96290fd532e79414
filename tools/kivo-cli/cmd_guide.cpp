#include "catalog_json.h"
#include "catalog_summary.h"
#include "cli.h"
#include "data/iptv_client_service.h"
#include "exit_now.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace kivo::cli {

namespace {

using FileOutcome = std::variant<EpgGuide, std::exception_ptr>;

// Runs on a worker thread. The exception travels back as a value and so keeps its type, which
// userFacingFailure() inspects to choose its sentence.
FileOutcome parseFile(QString path) {
    try {
        return IptvClientService::parseXmltvFile(path);
    } catch (...) {
        return std::current_exception();
    }
}

QCoro::Task<EpgGuide> loadGuide(QString address) {
    static const QRegularExpression webAddress(QStringLiteral("^https?://"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (webAddress.match(address).hasMatch()) {
        IptvClientService service;
        QCoro::Task<EpgGuide> fetching = service.fetchAndParseXmltv(address);
        EpgGuide guide = co_await std::move(fetching);
        co_return guide;
    }
    QFuture<FileOutcome> parsing = QtConcurrent::run(parseFile, address);
    FileOutcome outcome = co_await parsing;
    // Rethrown here, in the awaiting coroutine, so that a parse failure reaches runGuide() just as
    // a failed fetch does.
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    co_return std::get<EpgGuide>(std::move(outcome));
}

QCoro::Task<int> runGuide(Arguments arguments) {
    if (arguments.positionals.size() != 1)
        throw CliFailure(QStringLiteral("Usage: kivo-cli guide URL_OR_PATH [--json]"));
    const QString address = arguments.positionals[0].trimmed();
    QElapsedTimer timer;
    timer.start();
    EpgGuide guide;
    try {
        QCoro::Task<EpgGuide> loading = loadGuide(address);
        guide = co_await std::move(loading);
    } catch (const std::exception& failure) {
        // A guide address may carry an account's credentials in its query.
        const QUrlQuery query(QUrl(address).query());
        // From "?username=ann&password=pw" this passes "ann" and "pw" to be removed from the
        // quoted description.
        throw CliFailure(userFacingFailure(failure, {query.queryItemValue(QStringLiteral("username")),
                                                     query.queryItemValue(QStringLiteral("password"))}));
    }
    const qint64 elapsed = timer.elapsed();
    if (arguments.json()) {
        printJson(toJson(guide));
    } else {
        for (const QString& line : guideSummary(guide))
            printLine(line);
        printLine(QStringLiteral("Loaded in %1 ms").arg(elapsed));
    }
    // As nothing is returned after this call, exitNow() has to end the process.
    exitNow();
}

const bool registered =
    registerCommand({{QStringLiteral("guide")}, QStringLiteral("guide URL_OR_PATH [--json]"), {}, runGuide});

} // namespace

} // namespace kivo::cli
