// A playlist cut into pieces that are parsed apart (on threads of their own) and joined
// must give exactly the catalogue that one parser gives of the whole: ids, "Stream N"
// numbers, categories and series run on across the cuts.
#include "data/id_counter.h"
#include "data/iptv_client_service.h"
#include "data/m3u_parser.h"
#include "data/m3u_pieces.h"
#include "net/http_client.h"

#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace kivo;

namespace {

// Entries that each carry state from one piece to the next. "{r}" is the round: entries
// without it repeat their address in every round.
const char* const entryTemplates[] = {
    "#EXTINF:-1 tvg-id=\"one.nl\" tvg-logo=\"http://l/one.png\" group-title=\"News\",News One {r}\n"
    "http://h/live/one.ts\n",
    "#EXTINF:-1 group-title=\"\",Without a group {r}\nhttp://h/live/nogroup{r}.ts\n",
    "#EXTINF:-1 group-title=\"General\",In a group named General\nhttp://h/live/general{r}.ts\n",
    "#EXTINF:-1 group-title=\"Films\",A Film ({r})\nhttp://h/movie/film{r}.mkv\n",
    "#EXTINF:-1 group-title=\"Films\"\nhttp://h/movie/untitled.mp4\n",
    "#EXTINF:-1\nhttp://h/live/untitled{r}.ts\n",
    "#EXTINF:-1 group-title=\"Shows\",The Show S0{r}E02\nhttp://h/series/{r}2.mkv\n",
    "#EXTINF:-1 group-title=\"Shows\",the show S0{r}E01\nhttp://h/series/{r}1.mkv\n",
    "#EXTINF:-1 group-title=\"Shows\",The Show S01E03\nhttp://h/series/13.mkv\n",
    "#EXTINF:-1 group-title=\"News\",Not playable from the web\nfile:///etc/passwd\n",
    "#EXTINF:-1 group-title=\"News\",A film among the news\nhttp://h/movie/news{r}.mp4\n",
    "http://h/live/bare.ts\n",
    "#EXTINF:-1 group-title=\"Round {r}\",Round channel\r\nhttp://h/live/round{r}.ts\r\n",
    "#EXTINF:-1,An entry line without an address\n",
    "#EXTINF:-1 group-title=\"Round {r}\",Round film S01E01 ({r})\nhttp://h/movie/round{r}.mp4\n",
};

QByteArray playlistWithEverything() {
    QByteArray playlist = "\xEF\xBB\xBF#EXTM3U x-tvg-url=\"http://g/guide.xml\"\n";
    for (int round = 1; round <= 3; ++round) {
        for (const char* entry : entryTemplates)
            playlist += QByteArray(entry).replace("{r}", QByteArray::number(round));
    }
    return playlist;
}

// The places a cut may go: the start of every "#EXTINF:" line.
QList<qsizetype> entryLineStarts(const QByteArray& playlist) {
    QList<qsizetype> starts;
    for (qsizetype at = playlist.indexOf("\n#EXTINF:"); at >= 0; at = playlist.indexOf("\n#EXTINF:", at + 1))
        starts.append(at + 1);
    return starts;
}

CatalogSnapshot wholeParse(const QByteArray& playlist, qint64 entryLimit = M3uParser::maxEntries,
                           AddressOrigin origin = AddressOrigin::Remote) {
    M3uParser parser(entryLimit, origin);
    parser.feed(playlist);
    return parser.finish();
}

// Parses the playlist cut at `cuts` with a parser per piece, joined in order.
CatalogSnapshot cutParse(const QByteArray& playlist, const QList<qsizetype>& cuts) {
    std::vector<std::unique_ptr<M3uParser>> parsers;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= cuts.size(); ++i) {
        const qsizetype to = i < cuts.size() ? cuts[i] : playlist.size();
        auto parser = std::make_unique<M3uParser>();
        if (i > 0)
            parser->startAfterCut();
        parser->feed(playlist.constData() + from, to - from);
        parsers.push_back(std::move(parser));
        from = to;
    }
    for (size_t i = 1; i < parsers.size(); ++i)
        parsers[0]->append(std::move(*parsers[i]));
    return parsers[0]->finish();
}

// The first difference, for a failure message that says where to look.
QString firstDifference(const CatalogSnapshot& a, const CatalogSnapshot& b) {
    const auto listDifference = [](const char* what, const auto& x, const auto& y,
                                   const auto& describe) -> QString {
        for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
            if (!(x[i] == y[i]))
                return QStringLiteral("%1 %2: %3 | %4").arg(what).arg(i).arg(describe(x[i]), describe(y[i]));
        }
        if (x.size() != y.size())
            return QStringLiteral("%1: %2 against %3").arg(what).arg(x.size()).arg(y.size());
        return {};
    };
    const auto entry = [](const auto& item) { return item.streamId + QLatin1Char(' ') + item.name; };
    const auto category = [](const StreamCategory& c) { return c.categoryName; };
    const auto series = [](const SeriesItem& s) {
        QString text = s.seriesId + QLatin1Char(' ') + s.name;
        for (const SeriesSeason& season : s.seasons.seasons()) {
            for (const SeriesEpisodeItem& e : season.episodes)
                text += QStringLiteral(" [%1 %2 %3]").arg(e.id).arg(e.episodeNum).arg(e.title);
        }
        return text;
    };
    for (const QString& difference :
         {listDifference("channel", a.liveChannels, b.liveChannels, entry),
          listDifference("movie", a.movies, b.movies, entry),
          listDifference("series", a.series, b.series, series),
          listDifference("live category", a.liveCategories, b.liveCategories, category),
          listDifference("movie category", a.movieCategories, b.movieCategories, category),
          listDifference("series category", a.seriesCategories, b.seriesCategories, category)}) {
        if (!difference.isEmpty())
            return difference;
    }
    return a == b ? QString() : QStringLiteral("a field outside ids and names");
}

// Reads like PlaylistInMemory, but a read from `failFrom` on fails, as a file that
// cannot be read to its end does.
class FailingPlaylist final : public PlaylistBytes {
public:
    FailingPlaylist(QByteArray bytes, qint64 failFrom) : _bytes({std::move(bytes)}), _failFrom(failFrom) {}
    qint64 size() const override { return _bytes.size(); }
    void read(qint64 from, qint64 to, const Consume& consume) const override {
        if (to < 0 || to > _failFrom)
            throw TransferError(QStringLiteral("the disk went away"));
        _bytes.read(from, to, consume);
    }

private:
    PlaylistInMemory _bytes;
    qint64 _failFrom;
};

// Reads like PlaylistInMemory, but the read at the playlist's start waits until a read
// begins past the first slice and before `firstPieceEnd`: another thread taking part of
// the first piece. It waits a bounded time, so that a parser that never does fails the
// test rather than hanging it.
class HeldFirstPiece final : public PlaylistBytes {
public:
    HeldFirstPiece(QByteArray bytes, qint64 sliceBytes, qint64 firstPieceEnd)
        : _bytes({std::move(bytes)}), _sliceBytes(sliceBytes), _firstPieceEnd(firstPieceEnd) {}
    qint64 size() const override { return _bytes.size(); }
    void read(qint64 from, qint64 to, const Consume& consume) const override {
        {
            std::unique_lock lock(_mutex);
            if (from == 0) {
                _firstPieceStarted = true;
                _changed.wait_for(lock, std::chrono::seconds(30), [this] { return _helped; });
            } else if (_firstPieceStarted && from > _sliceBytes && from < _firstPieceEnd) {
                _helped = true;
                _changed.notify_all();
            }
        }
        _bytes.read(from, to, consume);
    }
    bool helped() const {
        const std::lock_guard lock(_mutex);
        return _helped;
    }

private:
    PlaylistInMemory _bytes;
    qint64 _sliceBytes;
    qint64 _firstPieceEnd;
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    mutable bool _firstPieceStarted = false;
    mutable bool _helped = false;
};

} // namespace

class TestM3uPieces : public QObject {
    Q_OBJECT
private slots:
    // Every place a cut can go, and every pair of them.
    void aCutAnywhereGivesTheSameCatalogue() {
        const QByteArray playlist = playlistWithEverything();
        const CatalogSnapshot whole = wholeParse(playlist);
        QVERIFY(whole.liveChannels.size() > 10 && whole.movies.size() > 5 && whole.series.size() >= 2);
        const QList<qsizetype> starts = entryLineStarts(playlist);
        QVERIFY(starts.size() > 40);
        for (qsizetype i = 0; i < starts.size(); ++i) {
            const CatalogSnapshot two = cutParse(playlist, {starts[i]});
            QVERIFY2(two == whole,
                     qPrintable(QStringLiteral("cut at %1: ").arg(starts[i]) + firstDifference(two, whole)));
            for (qsizetype j = i + 1; j < starts.size(); j += 3) {
                const CatalogSnapshot three = cutParse(playlist, {starts[i], starts[j]});
                QVERIFY2(three == whole,
                         qPrintable(QStringLiteral("cuts at %1 and %2: ").arg(starts[i]).arg(starts[j]) +
                                    firstDifference(three, whole)));
            }
        }
    }

    // Id counters of pieces, joined in order, count as one counter over the whole: the
    // base 0 (which marks a free slot), bases met many times, and enough bases for the
    // tables to grow on the way and at the join.
    void idCountersJoinAsOne() {
        QList<quint64> bases{5, 0, 7, 5, 0, quint64(1) << 63, 5, 9, 7, 0, 5, 11, 9};
        for (quint64 b = 100; b < 3100; ++b)
            bases.insert(bases.size() / 2, b * 0x9E3779B97F4A7C15ull);
        bases << 5 << 0 << 7;
        for (const qsizetype cut :
             {qsizetype(0), qsizetype(4), bases.size() / 3, bases.size() - 2, bases.size()}) {
            IdCounter first, later, whole;
            QList<int> counts, wholeCounts;
            for (qsizetype i = 0; i < bases.size(); ++i) {
                counts << (i < cut ? first : later).increment(bases[i]);
                wholeCounts << whole.increment(bases[i]);
            }
            const std::unordered_map<quint64, int> earlier = first.absorb(std::move(later));
            for (qsizetype i = cut; i < bases.size(); ++i) {
                if (const auto found = earlier.find(bases[i]); found != earlier.end())
                    counts[i] += found->second;
            }
            QCOMPARE(counts, wholeCounts);
            for (const quint64 next : {quint64(5), quint64(0), quint64(7), quint64(42)})
                QCOMPARE(first.increment(next), whole.increment(next));
        }
    }

    // On threads, from one array and from the small pieces of a download.
    // Slices of a few bytes let the threads take parts of each other's pieces many times.
    void piecesOnThreadsGiveTheSameCatalogue_data() {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("downloadPieceBytes"); // 0: one array
        QTest::addColumn<qint64>("sliceBytes");
        for (const int pieces : {2, 3, 5, 8}) {
            for (const qint64 slice : {PlaylistSplit().sliceBytes, qint64(16)}) {
                QTest::addRow("%d pieces, one array, %lld-byte slices", pieces, slice)
                    << pieces << 0 << slice;
                QTest::addRow("%d pieces, 7-byte download pieces, %lld-byte slices", pieces, slice)
                    << pieces << 7 << slice;
            }
        }
    }
    void piecesOnThreadsGiveTheSameCatalogue() {
        QFETCH(int, pieces);
        QFETCH(int, downloadPieceBytes);
        QFETCH(qint64, sliceBytes);
        const QByteArray playlist = playlistWithEverything();
        QList<QByteArray> download;
        if (downloadPieceBytes == 0) {
            download.append(playlist);
        } else {
            for (qsizetype at = 0; at < playlist.size(); at += downloadPieceBytes)
                download.append(playlist.mid(at, downloadPieceBytes));
        }
        const PlaylistInMemory bytes(download);
        QCOMPARE(bytes.size(), playlist.size());
        QCOMPARE(playlistCutPlaces(bytes, pieces).size(), size_t(pieces - 1)); // really cut
        const CatalogSnapshot split = parseM3uInPieces(bytes, AddressOrigin::Remote, {pieces, 1, sliceBytes});
        const CatalogSnapshot whole = wholeParse(playlist);
        QVERIFY2(split == whole, qPrintable(firstDifference(split, whole)));
    }

    // The first piece's reading is held until the other thread, done with its own piece,
    // comes to take part of the first one's rest; the catalogue is still that of the whole.
    void aThreadDoneFirstTakesPartOfAnothersPiece() {
        const QByteArray playlist = playlistWithEverything();
        constexpr qint64 slice = 64;
        const HeldFirstPiece bytes(playlist, slice, playlistCutPlaces(PlaylistInMemory({playlist}), 2).at(0));
        const CatalogSnapshot split = parseM3uInPieces(bytes, AddressOrigin::Remote, {2, 1, slice});
        QVERIFY2(bytes.helped(), "no part of the first piece was taken");
        const CatalogSnapshot whole = wholeParse(playlist);
        QVERIFY2(split == whole, qPrintable(firstDifference(split, whole)));
    }

    // A line longer than the parser reads is skipped, and the address after it takes the
    // entry line before it: no cut may go between those. Here the middle of the playlist
    // falls in that entry line, so the long line is the first one a cut could go before.
    void noCutBeforeALineTooLongToRead() {
        const QByteArray before =
            "#EXTINF:-1 tvg-logo=\"http://l/" + QByteArray(3000, 'z') + "\",Before the long line\n";
        const QByteArray longLine = "#EXTINF:-1," + QByteArray(M3uParser::maxLineBytes + 10, 'x') + "\n";
        const QByteArray tail = "http://h/after-the-long-line.ts\n#EXTINF:-1,Last\nhttp://h/last.ts\n";
        QByteArray playlist;
        for (int i = 0; playlist.size() < longLine.size() + tail.size(); ++i)
            playlist += "#EXTINF:-1,Filler " + QByteArray::number(i) + "\nhttp://h/" + QByteArray::number(i) +
                        ".ts\n";
        const qsizetype beforeAt = playlist.size();
        playlist += before + longLine + tail;
        QVERIFY(playlist.size() / 2 > beforeAt && playlist.size() / 2 < beforeAt + before.size());

        const PlaylistInMemory bytes({playlist});
        for (const qint64 place : playlistCutPlaces(bytes, 2))
            QVERIFY(place > playlist.indexOf("after-the-long-line"));
        const CatalogSnapshot split = parseM3uInPieces(bytes, AddressOrigin::Remote, {2, 1});
        QCOMPARE(split.liveChannels.at(split.liveChannels.size() - 2).name,
                 QStringLiteral("Before the long line"));
        QCOMPARE(split, wholeParse(playlist));
    }

    // The limit is on the whole playlist, wherever the pieces are cut.
    void theEntryLimitCountsEveryPiece_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<qint64>("sliceBytes");
        for (const qint64 slice : {PlaylistSplit().sliceBytes, qint64(8)}) {
            QTest::addRow("at the limit, %lld-byte slices", slice) << 40 << slice;
            QTest::addRow("one past the limit, %lld-byte slices", slice) << 41 << slice;
            QTest::addRow("far past the limit, %lld-byte slices", slice) << 400 << slice;
        }
    }
    void theEntryLimitCountsEveryPiece() {
        QFETCH(int, entries);
        QFETCH(qint64, sliceBytes);
        constexpr qint64 limit = 40;
        QByteArray playlist;
        for (int i = 0; i < entries; ++i)
            playlist +=
                "#EXTINF:-1,Channel " + QByteArray::number(i) + "\nhttp://h/" + QByteArray::number(i) + "\n";
        const PlaylistInMemory bytes({playlist});
        if (entries <= limit) {
            QCOMPARE(parseM3uInPieces(bytes, AddressOrigin::Remote, {4, 1, sliceBytes}, limit),
                     wholeParse(playlist, limit));
            return;
        }
        try {
            parseM3uInPieces(bytes, AddressOrigin::Remote, {4, 1, sliceBytes}, limit);
            QFAIL("a playlist past its limit was accepted");
        } catch (const TransferError& error) {
            QCOMPARE(error.description(), QStringLiteral("The playlist has more than 40 entries"));
        }
    }

    // A piece that cannot be read fails the whole, with its own reason.
    void aPieceThatCannotBeReadFailsTheWhole() {
        const QByteArray playlist = playlistWithEverything();
        const FailingPlaylist bytes(playlist, playlist.size() / 2);
        try {
            parseM3uInPieces(bytes, AddressOrigin::Remote, {3, 1});
            QFAIL("a playlist that could not be read was parsed");
        } catch (const TransferError& error) {
            QCOMPARE(error.description(), QStringLiteral("the disk went away"));
        }
    }

    // A file large enough to be cut on the machine's cores gives the catalogue of a
    // single parser (a local file's own rules: addresses beside it may be played).
    void aLargeFileIsReadInPieces() {
        QByteArray playlist = playlistWithEverything();
        while (playlist.size() < 9 << 20) {
            QByteArray more = playlist.mid(playlist.indexOf("\n#EXTINF:") + 1, 1 << 20);
            playlist += more.left(more.lastIndexOf('\n') + 1);
        }
        playlist += "#EXTINF:-1,Beside the playlist\nfilm.mkv\n";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.m3u"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(playlist), playlist.size());
        file.close();
        const CatalogSnapshot fromFile = IptvClientService::parseM3uFile(path);
        const CatalogSnapshot whole = wholeParse(playlist, M3uParser::maxEntries, AddressOrigin::Local);
        QVERIFY2(fromFile == whole, qPrintable(firstDifference(fromFile, whole)));
        QCOMPARE(fromFile.movies.constLast().name, QStringLiteral("Beside the playlist"));
    }
};

QTEST_GUILESS_MAIN(TestM3uPieces)
#include "test_m3u_pieces.moc"
