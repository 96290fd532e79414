#include "data/iptv_client_service.h"
#include "data/m3u_parser.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace kivo {

namespace {

constexpr qsizetype fileChunkBytes = 256 * 1024;

// A worker's result crosses back to the UI thread as a value; the failure is
// rethrown there as the exception it was.
using ParseOutcome = std::variant<CatalogSnapshot, std::exception_ptr>;

template <typename Parse> ParseOutcome outcomeOf(Parse parse) {
    try {
        return parse();
    } catch (...) {
        return std::current_exception();
    }
}

ParseOutcome parseBytesOutcome(QByteArray bytes) {
    return outcomeOf([&] { return IptvClientService::parseM3uBytes(bytes); });
}
ParseOutcome parseFileOutcome(QString path) {
    return outcomeOf([&] { return IptvClientService::parseM3uFile(path); });
}
ParseOutcome parseTextOutcome(QString text) {
    return outcomeOf([&] { return IptvClientService::parseM3uText(text); });
}

CatalogSnapshot valueOf(ParseOutcome outcome) {
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    return std::get<CatalogSnapshot>(std::move(outcome));
}

} // namespace

// The coroutines below keep every awaited value in a named local and never await
// inside a larger expression: g++ 12 destroys some temporaries of such
// expressions twice.
QCoro::Task<CatalogSnapshot> IptvClientService::_loadM3uCatalog(IptvProfile profile) {
    static const QRegularExpression webAddress(QStringLiteral("^https?://"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QString address = profile.m3uUrl.trimmed();
    const QString epgUrl = profile.epgUrl;
    QFuture<ParseOutcome> parsing;
    if (webAddress.match(address).hasMatch()) {
        const QUrl url(address);
        const RequestOptions options{.maxBytes = maxPlaylistBytes};
        QCoro::Task<HttpResponse> download = _http.get(url, options);
        const HttpResponse response = co_await std::move(download);
        // The body is shared with the worker, not copied.
        parsing = QtConcurrent::run(parseBytesOutcome, response.body);
    } else {
        parsing = QtConcurrent::run(parseFileOutcome, address);
    }
    ParseOutcome outcome = co_await parsing;
    const CatalogSnapshot snapshot = valueOf(std::move(outcome));
    QCoro::Task<EpgGuide> guideTask = _guideOrEmpty(epgUrl);
    EpgGuide guide = co_await std::move(guideTask);
    co_return snapshot.withGuide(std::move(guide));
}

QCoro::Task<CatalogSnapshot> IptvClientService::parseM3uContent(QString text, QString epgUrl) {
    QFuture<ParseOutcome> parsing = QtConcurrent::run(parseTextOutcome, text);
    ParseOutcome outcome = co_await parsing;
    const CatalogSnapshot snapshot = valueOf(std::move(outcome));
    QCoro::Task<EpgGuide> guideTask = _guideOrEmpty(epgUrl);
    EpgGuide guide = co_await std::move(guideTask);
    co_return snapshot.withGuide(std::move(guide));
}

QCoro::Task<EpgGuide> IptvClientService::_guideOrEmpty(QString epgUrl) {
    const QString address = epgUrl.trimmed();
    if (address.isEmpty())
        co_return EpgGuide{};
    EpgGuide guide;
    try {
        QCoro::Task<EpgGuide> fetch = fetchAndParseXmltv(address);
        guide = co_await std::move(fetch);
    } catch (const std::exception&) {
        // The guide is optional: the catalogue stands without it.
    }
    co_return guide;
}

CatalogSnapshot IptvClientService::parseM3uText(const QString& text) {
    return parseM3uBytes(text.toUtf8());
}

CatalogSnapshot IptvClientService::parseM3uBytes(const QByteArray& utf8) {
    M3uParser parser;
    parser.reserveFor(utf8.size());
    parser.feed(utf8);
    return parser.finish();
}

CatalogSnapshot IptvClientService::parseM3uFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("Could not read the playlist file: ") + file.errorString());
    M3uParser parser;
    parser.reserveFor(file.size());
    // One reused buffer: the file is never held whole.
    QByteArray chunk(fileChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0)
            throw TransferError(QStringLiteral("Could not read the playlist file: ") + file.errorString());
        if (read == 0)
            break;
        parser.feed(chunk.constData(), qsizetype(read));
    }
    return parser.finish();
}

QString IptvClientService::stableIdFor(QStringView text) {
    return stableIdText({}, stableIdHash(text));
}

const QRegularExpression& IptvClientService::_episodePattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(.*?)[\s._\-]*[Ss](\d{1,2})\s*[Ee](\d{1,3})(?!\d))"));
    return pattern;
}

} // namespace kivo
