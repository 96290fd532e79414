#include "data/iptv_client_service.h"
#include "data/m3u_parser.h"
#include "data/m3u_pieces.h"
#include "net/local_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cctype>
#include <exception>
#include <functional>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace kivo {

namespace {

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

// How much of the start is read to tell a playlist's header.
constexpr qsizetype headBytes = 256;

// A playlist opens with "#EXTM3U" (any case), after a byte-order mark and blank space.
bool opensAsPlaylist(QByteArrayView head) {
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    while (!head.isEmpty() && std::isspace(static_cast<unsigned char>(head.front())))
        head = head.sliced(1);
    return head.size() >= 7 && head.first(7).compare("#EXTM3U", Qt::CaseInsensitive) == 0;
}

// A link that gives no entry and does not open as a playlist gave something else (a
// web page, an API's answer, a text file): refused, rather than adding an account with
// nothing in it. A playlist without entries is still a playlist. The start is looked
// at only when nothing was found, so a real playlist costs nothing more.
CatalogSnapshot refuseUnlessPlaylist(CatalogSnapshot snapshot, const std::function<QByteArray()>& head) {
    if (snapshot.liveChannels.isEmpty() && snapshot.movies.isEmpty() && snapshot.series.isEmpty() &&
        !opensAsPlaylist(head()))
        throw IptvLoginException(IptvClientService::notAPlaylistMessage());
    return snapshot;
}

ParseOutcome parsePiecesOutcome(HttpPieces pieces) {
    return outcomeOf([&] {
        return refuseUnlessPlaylist(IptvClientService::parseM3uPieces(pieces), [&pieces] {
            QByteArray head;
            pieces.decode([&head](QByteArrayView slice) {
                if (head.size() < headBytes)
                    head.append(slice.first(std::min(slice.size(), headBytes - head.size())));
            });
            return head;
        });
    });
}
ParseOutcome parseFileOutcome(QString path, qint64 maxBytes) {
    return outcomeOf([&] {
        return refuseUnlessPlaylist(IptvClientService::parseM3uFile(path, maxBytes), [&] {
            QByteArray head;
            readRegularFile(path, maxBytes, 0, headBytes,
                            [&head](const char* data, qsizetype size) { head.append(data, size); });
            return head;
        });
    });
}
ParseOutcome parseTextOutcome(QString text) {
    return outcomeOf([&] { return IptvClientService::parseM3uText(text); });
}

// A playlist file, read with the checks and the size cap of readRegularFile().
class PlaylistFile final : public PlaylistBytes {
public:
    PlaylistFile(QString path, qint64 maxBytes)
        : _path(std::move(path)), _maxBytes(maxBytes), _size(std::min(QFileInfo(_path).size(), maxBytes)) {}
    qint64 size() const override { return _size; }
    void read(qint64 from, qint64 to, const Consume& consume) const override {
        try {
            readRegularFile(_path, _maxBytes, from, to, consume);
        } catch (const TransferError& failure) {
            throw PlaylistFileError(failure.description());
        }
    }

private:
    QString _path;
    qint64 _maxBytes;
    qint64 _size;
};

CatalogSnapshot valueOf(ParseOutcome outcome) {
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    return std::get<CatalogSnapshot>(std::move(outcome));
}

} // namespace

// The coroutines below keep every awaited value in a named local and never await
// inside a larger expression: g++ 12 destroys some temporaries of such
// expressions twice.
QCoro::Task<CatalogSnapshot> IptvClientService::_loadM3uCatalog(IptvProfile profile, GuideFetch guide) {
    const QPointer<IptvClientService> self(this);
    emit loadStage(profile.id, LoadStage::playlist);
    const PlaylistSource source = playlistSource(profile.m3uUrl);
    const QString epgUrl = guide == GuideFetch::withCatalogue ? profile.epgUrl : QString();
    QFuture<ParseOutcome> parsing;
    if (source.kind == PlaylistSource::Web) {
        const QUrl url(source.address);
        QCoro::Task<HttpPieces> download = _http.getPieces(url, _limits.playlist);
        HttpPieces pieces = co_await std::move(download);
        // The pieces go to the worker as they arrived: the UI thread never copies the
        // playlist into one array.
        parsing = QtConcurrent::run(parsePiecesOutcome, std::move(pieces));
    } else if (source.kind == PlaylistSource::LocalFile) {
        parsing = QtConcurrent::run(parseFileOutcome, source.address,
                                    _limits.playlist.maxBytes.value_or(maxPlaylistBytes));
    } else {
        throw TransferError(QCoreApplication::translate("kivo::net", "not an http or https address"));
    }
    ParseOutcome outcome = co_await parsing;
    _ensureAlive(self);
    const CatalogSnapshot snapshot = valueOf(std::move(outcome));
    QCoro::Task<EpgGuide> guideTask = _guideOrEmpty(epgUrl);
    EpgGuide fetchedGuide = co_await std::move(guideTask);
    co_return snapshot.withGuide(std::move(fetchedGuide));
}

QCoro::Task<CatalogSnapshot> IptvClientService::parseM3uContent(QString text, QString epgUrl) {
    const QPointer<IptvClientService> self(this);
    QFuture<ParseOutcome> parsing = QtConcurrent::run(parseTextOutcome, text);
    ParseOutcome outcome = co_await parsing;
    _ensureAlive(self);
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

PlaylistSource IptvClientService::playlistSource(const QString& m3uUrl) {
    static const QRegularExpression webAddress(QStringLiteral("^https?://"),
                                               QRegularExpression::CaseInsensitiveOption);
    // A scheme of two letters or more before "//" (one letter is a Windows drive), or one
    // of the schemes that need none.
    static const QRegularExpression anyScheme(
        QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+://|(data|javascript|smb|about):)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString address = m3uUrl.trimmed();
    if (webAddress.match(address).hasMatch())
        return {PlaylistSource::Web, address};
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(address);
        return url.isLocalFile() ? PlaylistSource{PlaylistSource::LocalFile, url.toLocalFile()}
                                 : PlaylistSource{PlaylistSource::Unsupported, address};
    }
    if (anyScheme.match(address).hasMatch())
        return {PlaylistSource::Unsupported, address};
    return {PlaylistSource::LocalFile, address};
}

QString PlaylistFileError::fileFailureMessage() const {
    return QCoreApplication::translate(
               "kivo::IptvClientService",
               "Could not read the playlist file. Check that it is still there and try "
               "again.\n(%1)")
        .arg(_reason);
}

CatalogSnapshot IptvClientService::parseM3uText(const QString& text) {
    return parseM3uBytes(text.toUtf8());
}

CatalogSnapshot IptvClientService::parseM3uBytes(const QByteArray& utf8) {
    return parseM3uInPieces(PlaylistInMemory({utf8}), AddressOrigin::Remote);
}

CatalogSnapshot IptvClientService::parseM3uPieces(const HttpPieces& pieces) {
    // A body sent as it is can be cut anywhere; a compressed one is unfolded as a stream
    // into a single parser.
    if (pieces.sentAsIs() && pieces.size <= pieces.maxBytes)
        return parseM3uInPieces(PlaylistInMemory(pieces.pieces), AddressOrigin::Remote);
    M3uParser parser;
    parser.reserveFor(pieces.size);
    pieces.decode([&parser](QByteArrayView slice) { parser.feed(slice.data(), slice.size()); });
    return parser.finish();
}

CatalogSnapshot IptvClientService::parseM3uFile(const QString& path, qint64 maxBytes) {
    // The viewer's own file may name files beside it.
    return parseM3uInPieces(PlaylistFile(path, maxBytes), AddressOrigin::Local);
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
