/*
 * Checks how a playlist becomes a catalogue, from the raw bytes up to a profile loaded from a file
 * or over HTTP. Small playlists written in the tests go through the parser, and the outcome is
 * compared as short texts, as single fields or as whole snapshots. The rules covered include the
 * split into channels, films and episodes, the ids derived from addresses, the grouping of series,
 * and which addresses are kept for which origin. The loading tests use temporary files and a local
 * HTTP server, and also check the messages shown after a failure.
 */
#include "data/iptv_client_service.h"
#include "data/m3u_parser.h"
#include "state/app_state.h"
#include "support/run_sync.h"
#include "support/test_http_server.h"

#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <string>

using namespace kivo;

namespace {

CatalogSnapshot parse(const QByteArray& playlist) {
    return IptvClientService::parseM3uBytes(playlist);
}

// Flattens a catalogue into one list: channels, then films, then episodes by series and season.
// The position says where an entry ended up, not where it stood in the playlist. An episode reads
// series/season/number/title, such as ep:Show Name/1/2/Show Name S01E02.
QStringList names(const CatalogSnapshot& s) {
    QStringList out;
    for (const auto& c : s.liveChannels)
        out << QStringLiteral("live:") + c.name;
    for (const auto& m : s.movies)
        out << QStringLiteral("movie:") + m.name;
    for (const auto& series : s.series) {
        for (const auto& season : series.seasons.seasons()) {
            for (const auto& e : season.episodes)
                out << QStringLiteral("ep:%1/%2/%3/%4")
                           .arg(series.name)
                           .arg(season.season)
                           .arg(e.episodeNum)
                           .arg(e.title);
        }
    }
    return out;
}

} // namespace

class TestM3uImport : public QObject {
    Q_OBJECT
private slots:
    void stableIdFor_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id");
        // Fixed results, because the ids of channels, series and episodes are built from this
        // hash: another result would give the same address another id. Empty text has an id too,
        // and the result is 16 hexadecimal digits.
        QTest::newRow("empty") << ""
                               << "811c9dc501000193";
        QTest::newRow("abc") << "abc"
                             << "1a47e90bd6d41ec4";
    }
    void stableIdFor() {
        QFETCH(QString, text);
        QFETCH(QString, id);
        QCOMPARE(IptvClientService::stableIdFor(text), id);
    }

    // Addresses hashed one after another, in the same folder or not, give each one's own
    // hash: a folder of the same length with other letters, one that starts another,
    // addresses without a "/" or ending in one, and letters outside ASCII.
    void addressesHashedInTurn() {
        const QStringList addresses{QStringLiteral("http://h/live/u/p/1.ts"),
                                    QStringLiteral("http://h/live/u/p/2.ts"),
                                    QStringLiteral("http://h/live/u/q/3.ts"),
                                    QStringLiteral("http://h/live/u/p/4.ts"),
                                    QStringLiteral("http://h/live/u/p/sub/5.ts"),
                                    QStringLiteral("http://h/live/u/p/"),
                                    QStringLiteral("http://h/live/u/p/"),
                                    QStringLiteral("no-folder.ts"),
                                    QString(),
                                    QStringLiteral("/"),
                                    QStringLiteral("http://h/Ü€😀/6.ts?x=/Ü"),
                                    QStringLiteral("http://h/Ü€😀/7.ts?x=/Ü"),
                                    QStringLiteral("http://h/live/u/p/1.ts")};
        // One object serves the whole list, so anything it wrongly carries over from the address
        // before shows up as a difference from stableIdHash(), which is given one address alone.
        // The order matters: a folder returns after another, an address repeats, and the first one
        // comes again at the end.
        AddressHashing hashing;
        for (const QString& address : addresses)
            QCOMPARE(hashing.hash(address), stableIdHash(address));
    }

    void classifiesEntries_data() {
        QTest::addColumn<QByteArray>("playlist");
        QTest::addColumn<QStringList>("expected");
        // An entry without a title is called by its place among the entries, starting at 1.
        QTest::newRow("no #EXTINF") << QByteArray("http://h/a\nhttp://h/b\n")
                                    << QStringList{"live:Stream 1", "live:Stream 2"};
        // The last comma counts, even one inside the title, so News, Weather leaves Weather,
        // without the blank in front.
        QTest::newRow("title after last comma")
            << QByteArray("#EXTINF:-1 tvg-id=\"n\",News, Weather\nhttp://h/a.ts\n")
            << QStringList{"live:Weather"};
        // A title waits for one address only. Second replaces First and is used up by the first
        // address, so the next one is nameless and becomes Stream 2: the number counts the named
        // entries as well.
        QTest::newRow("second #EXTINF applies")
            << QByteArray("#EXTINF:-1,First\n#EXTINF:-1,Second\nhttp://h/a\nhttp://h/b\n")
            << QStringList{"live:Second", "live:Stream 2"};
        // Neither other directives nor the empty line use up the waiting title, and the blanks
        // around the address are dropped.
        QTest::newRow("directives keep the pending line")
            << QByteArray(
                   "#EXTM3U\n#EXTINF:-1,Kept\n#EXTGRP:x\n#EXTVLCOPT:http-referrer=y\n\n  http://h/a  \n")
            << QStringList{"live:Kept"};
        // The extension is read from the path without regard to letter case; the query behind it
        // does not hide it.
        QTest::newRow("upper-case extension before a query")
            << QByteArray("#EXTINF:-1,Film\nhttp://h/Film.MKV?token=1\n") << QStringList{"movie:Film"};
        // The .mp4 belongs to the host name and the path is /live, so this is no film.
        QTest::newRow("extension in the host only")
            << QByteArray("#EXTINF:-1,Host\nhttp://video.mp4/live\n") << QStringList{"live:Host"};
        // The address decides before the title: a .ts or .m3u8 stream is a channel even when its
        // title carries an episode marker.
        QTest::newRow("ts and m3u8 stay live")
            << QByteArray("#EXTINF:-1,Show S01E02\nhttp://h/a.ts\n#EXTINF:-1,Show S01E03\nhttp://h/a.m3u8\n")
            << QStringList{"live:Show S01E02", "live:Show S01E03"};
        // A film's extension together with a marker in the title makes an episode; the show is the
        // text in front of the marker.
        QTest::newRow("episode") << QByteArray("#EXTINF:-1,Show Name S01E02\nhttp://h/1.mp4\n")
                                 << QStringList{"ep:Show Name/1/2/Show Name S01E02"};
        // The dot before the marker is dropped, the one inside the name stays; small letters and a
        // single-digit season match too.
        QTest::newRow("dotted name") << QByteArray("#EXTINF:-1,Show.Name.s1e10\nhttp://h/1.mkv\n")
                                     << QStringList{"ep:Show.Name/1/10/Show.Name.s1e10"};
        // With nothing in front of the marker, the whole title names the series.
        QTest::newRow("marker only") << QByteArray("#EXTINF:-1,S02E03\nhttp://h/1.mkv\n")
                                     << QStringList{"ep:S02E03/2/3/S02E03"};
        // An episode number of four digits is no marker, so the file extension alone decides and
        // the entry is a film.
        QTest::newRow("four-digit episode is a movie")
            << QByteArray("#EXTINF:-1,Show S01E1234\nhttp://h/1.mkv\n") << QStringList{"movie:Show S01E1234"};
        // The playlist runs 2/1, 1/3, 1/1; the catalogue orders by season and then by episode.
        QTest::newRow("episodes and seasons sorted")
            << QByteArray("#EXTINF:-1,X S02E01\nhttp://h/4.mp4\n#EXTINF:-1,X S01E03\nhttp://h/3.mp4\n"
                          "#EXTINF:-1,X S01E01\nhttp://h/1.mp4\n")
            << QStringList{"ep:X/1/1/X S01E01", "ep:X/1/3/X S01E03", "ep:X/2/1/X S02E01"};
    }
    void classifiesEntries() {
        QFETCH(QByteArray, playlist);
        QFETCH(QStringList, expected);
        const CatalogSnapshot snapshot = parse(playlist);
        QCOMPARE(names(snapshot), expected);
        // Fed one byte at a time, the parser must build the same catalogue.
        M3uParser parser;
        // Each line arrives in pieces, so the parser must hold the unfinished line itself until
        // its line break comes.
        for (const char c : playlist)
            parser.feed(&c, 1);
        QCOMPARE(parser.finish(), snapshot);
        // And cut in two anywhere, each part in a buffer that is written over once fed:
        // nothing of a part may be used after its feed().
        for (qsizetype cut = 0; cut <= playlist.size(); ++cut) {
            M3uParser halves;
            std::string buffer;
            // At the first and the last cut one of the parts is empty, so feeding nothing must
            // change nothing.
            for (const QByteArray& part : {playlist.left(cut), playlist.mid(cut)}) {
                buffer.assign(part.constData(), size_t(part.size()));
                halves.feed(buffer.data(), qsizetype(buffer.size()));
                // A view kept into the buffer would now read # signs, and the catalogue below
                // would differ.
                std::fill(buffer.begin(), buffer.end(), '#');
            }
            QCOMPARE(halves.finish(), snapshot);
        }
    }

    // Attribute names match whatever their letter case, values lose their outer blanks, and a
    // group of blanks alone counts as none and becomes General.
    void entryFields() {
        const CatalogSnapshot s =
            parse("#EXTINF:-1 TVG-ID=\" bbc1 \" tvg-logo=\" http://l/1.png \" group-title=\" \",BBC One\n"
                  "http://h/bbc\nhttp://h/bare\n");
        QCOMPARE(s.liveChannels.size(), 2);
        const LiveChannelItem& c = s.liveChannels[0];
        QCOMPARE(c.epgChannelId, QStringLiteral("bbc1"));
        QCOMPARE(c.logoUrl, QStringLiteral("http://l/1.png"));
        QCOMPARE(c.categoryId, QStringLiteral("General"));
        QCOMPARE(c.categoryName, QStringLiteral("General"));
        // The id comes from the address, so a new title, logo or group does not change it.
        QCOMPARE(c.streamId, QStringLiteral("m3u_live_") + IptvClientService::stableIdFor(u"http://h/bbc"));
        const LiveChannelItem& bare = s.liveChannels[1];
        QCOMPARE(bare.name, QStringLiteral("Stream 2"));
        QVERIFY(bare.logoUrl.isEmpty() && bare.epgChannelId.isEmpty());
        // Both entries fall into General, yet the category is listed once.
        QCOMPARE(s.liveCategories, (QList<StreamCategory>{{"General", "General", StreamContentKind::live}}));
    }

    // A series is identified by its group and its show in small letters: Show and SHOW in A are
    // one, Show in B is another. The first episode seen gives the series its name and its cover,
    // so L2 is not used.
    void seriesGrouping() {
        const CatalogSnapshot s =
            parse("#EXTINF:-1 group-title=\"A\" tvg-logo=\"L1\",Show S01E01\nhttp://h/1.mp4\n"
                  "#EXTINF:-1 group-title=\"A\" tvg-logo=\"L2\",SHOW S01E02\nhttp://h/2.mp4\n"
                  "#EXTINF:-1 group-title=\"B\",Show S01E01\nhttp://h/3.mp4\n");
        QCOMPARE(s.series.size(), 2);
        QCOMPARE(s.series[0].name, QStringLiteral("Show"));
        QCOMPARE(s.series[0].coverUrl, QStringLiteral("L1"));
        QCOMPARE(s.series[0].seasons.find(1)->size(), 2);
        QCOMPARE(s.series[0].seriesId,
                 QStringLiteral("m3u_series_") + IptvClientService::stableIdFor(u"A|show"));
        QCOMPARE(s.series[1].categoryId, QStringLiteral("B"));
        QCOMPARE(s.seriesCategories.size(), 2);
        const SeriesEpisodeItem& e = s.series[0].seasons.find(1)->at(0);
        QCOMPARE(e.id, QStringLiteral("m3u_ep_") + IptvClientService::stableIdFor(u"http://h/1.mp4"));
        QVERIFY(e.duration.isEmpty() && e.subtitleSources.isEmpty());
    }

    // Episodes that follow one another share their series only when their group and
    // their show are the same.
    void episodesInARow_data() {
        QTest::addColumn<QByteArray>("playlist");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("groups"); // each series' category
        // The change of group starts a second series although the show is the same; the third
        // entry joins the second, not the first.
        QTest::newRow("the same show in another group")
            << QByteArray("#EXTINF:-1 group-title=\"A\",Show S01E01\nhttp://h/1.mp4\n"
                          "#EXTINF:-1 group-title=\"B\",Show S01E02\nhttp://h/2.mp4\n"
                          "#EXTINF:-1 group-title=\"B\",Show S01E03\nhttp://h/3.mp4\n")
            << QStringList{"ep:Show/1/1/Show S01E01", "ep:Show/1/2/Show S01E02", "ep:Show/1/3/Show S01E03"}
            << QStringList{"A", "B"};
        // Without a show name the title takes its place, so two episodes in a row with differing
        // titles must not be merged.
        QTest::newRow("no show's name: each is a series named by its title")
            << QByteArray("#EXTINF:-1,S01E01 Pilot\nhttp://h/1.mp4\n"
                          "#EXTINF:-1,S01E02 Next\nhttp://h/2.mp4\n")
            << QStringList{"ep:S01E01 Pilot/1/1/S01E01 Pilot", "ep:S01E02 Next/1/2/S01E02 Next"}
            << QStringList{"General", "General"};
        // The series is found again by its name in small letters and without the extra blank, and
        // the returning episode joins it: Other is listed last though it came second.
        QTest::newRow("a show comes back after another")
            << QByteArray("#EXTINF:-1,Show S01E01\nhttp://h/1.mp4\n"
                          "#EXTINF:-1,Other S02E01\nhttp://h/2.mp4\n"
                          "#EXTINF:-1,show  S01E02\nhttp://h/3.mp4\n")
            << QStringList{"ep:Show/1/1/Show S01E01", "ep:Show/1/2/show  S01E02", "ep:Other/2/1/Other S02E01"}
            << QStringList{"General", "General"};
    }
    void episodesInARow() {
        QFETCH(QByteArray, playlist);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, groups);
        const CatalogSnapshot s = parse(playlist);
        QCOMPARE(names(s), expected);
        QStringList categories;
        for (const SeriesItem& series : s.series)
            categories << series.categoryId;
        QCOMPARE(categories, groups);
    }

    // Ids must differ even for equal addresses: the second and third get _2 and _3, in playlist
    // order. Parsing again must give the same ids, as nothing may depend on an earlier run.
    void duplicateAddressesAndReload() {
        const QByteArray playlist =
            "#EXTINF:-1,A\nhttp://h/x\n#EXTINF:-1,B\nhttp://h/x\n#EXTINF:-1,C\nhttp://h/x\n";
        const CatalogSnapshot s = parse(playlist);
        const QString base = QStringLiteral("m3u_live_") + IptvClientService::stableIdFor(u"http://h/x");
        QCOMPARE(s.liveChannels[0].streamId, base);
        QCOMPARE(s.liveChannels[1].streamId, base + QStringLiteral("_2"));
        QCOMPARE(s.liveChannels[2].streamId, base + QStringLiteral("_3"));
        QCOMPARE(parse(playlist), s);
    }

    void crlfAndByteOrderMark() {
        const QByteArray plain =
            "#EXTM3U\n#EXTINF:-1 group-title=\"Ü\",Ünïcode\nhttp://h/a\n#EXTINF:-1,Film\nhttp://h/f.mp4\n";
        QByteArray windows = "\xEF\xBB\xBF" + plain;
        windows.replace("\n", "\r\n");
        // Neither the mark nor a carriage return may end up in a title or an address; the ids
        // would change with it.
        QCOMPARE(parse(windows), parse(plain));
        QCOMPARE(parse(windows).liveChannels.at(0).name, QStringLiteral("Ünïcode"));
        QCOMPARE(IptvClientService::parseM3uText(QString::fromUtf8(windows)), parse(plain));
        // A mark in front of an entry line must not become part of its address.
        QCOMPARE(parse("\xEF\xBB\xBFhttp://h/a\n").liveChannels.at(0).streamUrl,
                 QStringLiteral("http://h/a"));
    }

    void overlongLineIsSkipped() {
        QByteArray playlist = "#EXTINF:-1,A\nhttp://h/";
        playlist += QByteArray(M3uParser::maxLineBytes + 10, 'x');
        playlist += "\n#EXTINF:-1,B\nhttp://h/b\n";
        const CatalogSnapshot s = parse(playlist);
        QCOMPARE(s.liveChannels.size(), 1);
        QCOMPARE(s.liveChannels[0].name, QStringLiteral("B"));
    }

    void handMatcherAgreesWithThePattern_data() {
        QTest::addColumn<QString>("title");
        for (const char* t :
             {"Show Name S01E02", "Show.Name.s1e10", "S02E03", "Show S01E1234", "Show - S01 E02 - Title",
              "XX: Show (2019) S1E2", "s1e", "Sss12e3", "Show_S1_E2", "A S123E01", "Ünï S01E02x",
              "Show S01E02E03", "Show s01 e02", "Show S01\tE02", "No marker", ""})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void handMatcherAgreesWithThePattern() {
        QFETCH(QString, title);
        // A named copy, since the matcher is handed only a view of its bytes and the result is
        // read further down.
        const QByteArray utf8 = title.toUtf8();
        const auto mine = M3uParser::matchEpisode(std::string_view(utf8.constData(), size_t(utf8.size())));
        // The pattern runs over UTF-16 and the matcher over UTF-8 bytes, so the show is turned
        // back into a QString before comparing; Ünï S01E02x would expose a wrong offset. Whoever
        // changes one of the two must change the other.
        const QRegularExpressionMatch match = IptvClientService::_episodePattern().match(title);
        QCOMPARE(mine.has_value(), match.hasMatch());
        if (mine) {
            QCOMPARE(QString::fromUtf8(mine->show.data(), qsizetype(mine->show.size())), match.captured(1));
            QCOMPARE(mine->season, match.captured(2).toInt());
            QCOMPARE(mine->episode, match.captured(3).toInt());
        }
    }

    void loadsFromFileAndServerWithGuide() {
        const QByteArray playlist = "#EXTM3U\n#EXTINF:-1 tvg-id=\"one\",One\nhttp://h/1\n";
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QByteArray guide = "<tv><programme channel=\"one\" start=\"" +
                                 now.addSecs(-600).toString("yyyyMMddHHmmss").toLatin1() +
                                 " +0000\" stop=\"" + now.addSecs(600).toString("yyyyMMddHHmmss").toLatin1() +
                                 " +0000\"><title>Now</title></programme></tv>";
        test::TestHttpServer server;
        server.route("/list.m3u", test::Reply{.body = playlist, .contentType = "audio/x-mpegurl"});
        server.route("/guide.xml", test::Reply{.body = guide, .contentType = "text/xml"});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.m3u"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(playlist);
        file.close();

        IptvClientService service;
        // The server and the file must lead to the same channel and guide; the blank put in front
        // of the address has to be trimmed off first.
        for (const QString& address : {server.url("/list.m3u"), path}) {
            IptvProfile profile{.type = PlaylistProfileType::m3u,
                                .m3uUrl = QLatin1Char(' ') + address,
                                .epgUrl = server.url("/guide.xml")};
            const CatalogSnapshot s = test::runSync(service.loadProfileCatalog(profile));
            QCOMPARE(s.liveChannels.size(), 1);
            QCOMPARE(s.guide.find(QStringLiteral("one"))->at(0).title, QStringLiteral("Now"));
        }
        // A failing guide leaves the catalogue without one.
        IptvProfile profile{
            .type = PlaylistProfileType::m3u, .m3uUrl = path, .epgUrl = server.url("/missing")};
        server.route("/missing", test::Reply{.status = 404});
        const CatalogSnapshot s = test::runSync(service.loadProfileCatalog(profile));
        QCOMPARE(s.liveChannels.size(), 1);
        QVERIFY(s.guide.isEmpty());
        const CatalogSnapshot fromText =
            test::runSync(service.parseM3uContent(QString::fromUtf8(playlist), QString()));
        QCOMPARE(fromText.liveChannels, s.liveChannels);
    }

    // The failure's own description is what the catalogue message quotes in brackets.
    void loadFailures_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown"); // what the player says
        // Ends with an open bracket; the rows add the failure's own description and close it.
        const QString unreachable =
            "Could not reach the server. Check the internet connection and try again.\n(";
        // A file of this computer: no server, no internet connection was involved.
        const QString unreadable = "Could not read the playlist file. Check that it is still there and try "
                                   "again.\n(the file does not exist)";
        QTest::newRow("missing file")
            << "/nonexistent/kivo/list.m3u"
            << "Could not read the playlist file: the file does not exist" << unreadable;
        QTest::newRow("missing file: address")
            << "file:///nonexistent/kivo/list.m3u"
            << "Could not read the playlist file: the file does not exist" << unreadable;
        // A path only; the test turns it into an address of its own server, which does not exist
        // yet when the rows are built.
        QTest::newRow("error status")
            << "/404"
            << "the server answered 404 Not Found" << unreachable + "the server answered 404 Not Found)";
        // Refused by its scheme, before any connection: no server needs to run for this row.
        QTest::newRow("ftp address") << "ftp://127.0.0.1/list.m3u"
                                     << "not an http or https address"
                                     << unreachable + "not an http or https address)";
        QTest::newRow("smb address") << "smb://nas/share/list.m3u"
                                     << "not an http or https address"
                                     << unreachable + "not an http or https address)";
    }
    void loadFailures() {
        QFETCH(QString, address);
        QFETCH(QString, description);
        test::TestHttpServer server;
        server.route("/404", test::Reply{.status = 404});
        IptvClientService service;
        const IptvProfile profile{.type = PlaylistProfileType::m3u,
                                  .m3uUrl = address == QLatin1String("/404") ? server.url(address) : address};
        try {
            test::runSync(service.loadProfileCatalog(profile));
            QFAIL("expected a failure");
        } catch (const TransferError& failure) {
            QCOMPARE(failure.description(), description);
            QFETCH(QString, shown);
            // The message is made from the exception being handled, so this has to stay inside the
            // catch block, where std::current_exception() is not null.
            QCOMPARE(CatalogLoader::failureMessage(std::current_exception(), profile), shown);
        }
        if (address != QLatin1String("/404"))
            QCOMPARE(server.requests().size(), size_t(0));
    }

    // A file: address names a file like its path does, relative or absolute forms alike.
    void fileAddressOpensTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("my list.m3u"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#EXTM3U\n#EXTINF:-1,One\nhttp://h/1\n");
        file.close();
        IptvClientService service;
        // The blank in the name stands once as a blank and once as %20, and both must open the
        // same file.
        for (const QString& address :
             {QUrl::fromLocalFile(path).toString(), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}) {
            const IptvProfile profile{.type = PlaylistProfileType::m3u, .m3uUrl = address};
            const CatalogSnapshot s = test::runSync(service.loadProfileCatalog(profile));
            QCOMPARE(s.liveChannels.size(), 1);
        }
    }

    // Entries reach the engine only with addresses it may play for a playlist of that
    // origin; pictures only as web addresses (or the viewer's own files, from a local list).
    void entriesKeepOnlyPlayableAddresses_data() {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("fromWeb");
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("http") << QByteArray("http://h/1.ts") << true << true;
        QTest::newRow("https") << QByteArray("HTTPS://h/1.m3u8") << true << true;
        QTest::newRow("rtmp") << QByteArray("rtmp://h/live/1") << true << true;
        QTest::newRow("rtsp") << QByteArray("rtsp://h/1") << true << true;
        QTest::newRow("udp") << QByteArray("udp://@239.0.0.1:1234") << true << true;
        QTest::newRow("rtp") << QByteArray("rtp://239.0.0.1:1234") << true << true;
        QTest::newRow("rtmps") << QByteArray("rtmps://h/live/1") << true << true;
        QTest::newRow("rtsps") << QByteArray("rtsps://h/1") << true << true;
        QTest::newRow("srt") << QByteArray("srt://h:9000?mode=caller") << true << true;
        QTest::newRow("mms") << QByteArray("mms://h/live") << true << true;
        QTest::newRow("mmsh") << QByteArray("mmsh://h/live?MSWMExt=.asf") << true << true;
        QTest::newRow("ftp:") << QByteArray("ftp://h/1.ts") << false << false;
        QTest::newRow("gopher:") << QByteArray("gopher://h/1") << false << false;
        // Local files are playable only from a playlist that is itself a file; one from the web
        // must not name files of the viewer's computer.
        QTest::newRow("file:") << QByteArray("file:///etc/passwd") << false << true;
        QTest::newRow("absolute path") << QByteArray("/home/me/film.mkv") << false << true;
        QTest::newRow("relative path") << QByteArray("film.mkv") << false << true;
        QTest::newRow("javascript:") << QByteArray("javascript:alert(1)") << false << false;
        QTest::newRow("data:") << QByteArray("data:video/mp4;base64,AAAA") << false << false;
        // Refused even from a local playlist, though it names a file: only file addresses and
        // plain paths count as the viewer's own.
        QTest::newRow("smb:") << QByteArray("smb://nas/share/film.mkv") << false << false;
        QTest::newRow("fd://0") << QByteArray("fd://0") << false << false;
        QTest::newRow("edl://") << QByteArray("edl://%10%/etc/passwd,0,1") << false << false;
        QTest::newRow("av://lavfi") << QByteArray("av://lavfi:testsrc") << false << false;
        // The length of 19 is given because the text would otherwise end at the NUL, 13 bytes in,
        // and the row would test a plain address.
        QTest::newRow("NUL inside") << QByteArray("http://h/1.ts\0/../x", 19) << false << false;
        // The whole scheme is compared; starting with http is not enough.
        QTest::newRow("httpx:") << QByteArray("httpx://h/1.ts") << false << false;
        // Without the colon there is no scheme, so it reads as a relative path and is kept only
        // from a local file.
        QTest::newRow("https without a colon") << QByteArray("https//h/1.ts") << false << true;
        QTest::newRow("bare HTTP:") << QByteArray("HTTP:h") << true << true;
    }
    void entriesKeepOnlyPlayableAddresses() {
        QFETCH(QByteArray, address);
        QFETCH(bool, fromWeb);
        QFETCH(bool, fromFile);
        // The tested entry stands between two plain ones, to show that a refused address takes no
        // neighbour with it.
        const QByteArray playlist = "#EXTM3U\n#EXTINF:-1,Kept\nhttp://h/kept\n#EXTINF:-1,Tested\n" + address +
                                    "\n#EXTINF:-1,Last\nhttp://h/last\n";
        test::TestHttpServer server;
        server.route("/list.m3u", test::Reply{.body = playlist, .contentType = "application/octet-stream"});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.m3u"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(playlist);
        file.close();
        IptvClientService service;
        for (const bool web : {true, false}) {
            // The same bytes are loaded both ways, so only the origin can make the difference.
            const IptvProfile profile{.type = PlaylistProfileType::m3u,
                                      .m3uUrl = web ? server.url(QStringLiteral("/list.m3u")) : path};
            const CatalogSnapshot s = test::runSync(service.loadProfileCatalog(profile));
            QStringList names;
            for (const LiveChannelItem& channel : s.liveChannels)
                names << channel.name;
            // An address such as film.mkv ends up among the films, so both lists are gathered;
            // sorting then removes the effect of which list a name came from.
            for (const VodMovieItem& movie : s.movies)
                names << movie.name;
            names.sort();
            const bool kept = web ? fromWeb : fromFile;
            QCOMPARE(names, kept ? QStringList({"Kept", "Last", "Tested"}) : QStringList({"Kept", "Last"}));
            // What was left out is counted, never dropped without a word.
            QCOMPARE(s.droppedEntries, kept ? 0 : 1);
        }
    }

    void picturesOnlyFromTheWeb_data() {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<bool>("fromWeb");
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("https") << "https://h/logo.png" << true << true;
        QTest::newRow("file:") << "file:///etc/passwd" << false << true;
        QTest::newRow("absolute path") << "/etc/passwd" << false << true;
        QTest::newRow("data:") << "data:image/png;base64,AAAA" << false << false;
        QTest::newRow("smb:") << "smb://nas/logo.png" << false << false;
        QTest::newRow("mixed case") << "hTTps://h/logo.png" << true << true;
        QTest::newRow("httpsx:") << "httpsx://h/logo.png" << false << false;
        // The count of 17 keeps the NUL, which stands after 14 characters, and the text behind it.
        QTest::newRow("NUL inside") << QString::fromUtf16(u"http://h/l.png\0/x", 17) << false << false;
    }
    void picturesOnlyFromTheWeb() {
        QFETCH(QString, logo);
        QFETCH(bool, fromWeb);
        QFETCH(bool, fromFile);
        const QByteArray playlist =
            "#EXTM3U\n#EXTINF:-1 tvg-logo=\"" + logo.toUtf8() + "\",One\nhttp://h/1\n";
        for (const bool web : {true, false}) {
            // The origin is handed straight to the parser, so neither a server nor a file is
            // needed here.
            M3uParser parser(web ? AddressOrigin::Remote : AddressOrigin::Local);
            parser.feed(playlist);
            const CatalogSnapshot s = parser.finish();
            // Unlike a refused stream address, a refused picture costs the entry nothing but its
            // logo.
            QCOMPARE(s.liveChannels.size(), 1);
            QCOMPARE(s.liveChannels.at(0).logoUrl, (web ? fromWeb : fromFile) ? logo : QString());
        }
    }
};

QTEST_GUILESS_MAIN(TestM3uImport)
#include "test_m3u_import.moc"
