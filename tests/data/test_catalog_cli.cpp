#include "support/kivo_cli.h"
#include "support/test_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using kivo::test::runKivoCli;

class TestCatalogCli : public QObject {
    Q_OBJECT
private slots:
    void m3uAsJson() {
        // KIVO_TEST_DATA must be set; without it the path becomes /small.m3u in the root folder.
        const QString fixture = qEnvironmentVariable("KIVO_TEST_DATA") + QStringLiteral("/small.m3u");
        const kivo::test::CliRun run = runKivoCli({"catalog", "m3u", fixture, "--json"});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject doc = QJsonDocument::fromJson(run.out).object();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order
        // was printed. The match is exact: a new top-level field must be added here too.
        QCOMPARE(doc.keys(), (QStringList{"guide", "liveCategories", "liveChannels", "movieCategories",
                                          "movies", "series", "seriesCategories"}));
        const QJsonObject channel = doc["liveChannels"].toArray().at(0).toObject();
        QCOMPARE(channel["name"].toString(), QStringLiteral("News One"));
        QCOMPARE(channel["epgChannelId"].toString(), QStringLiteral("news.one"));
        QCOMPARE(channel["logoUrl"].toString(), QStringLiteral("http://img.invalid/news.png"));
        // Pins the prefix alone and leaves the rest of the id free to change.
        QVERIFY(channel["streamId"].toString().startsWith("m3u_live_"));
        QCOMPARE(doc["liveCategories"].toArray().at(0).toObject()["kind"].toString(), QStringLiteral("live"));
        QCOMPARE(doc["movies"].toArray().at(0).toObject()["categoryId"].toString(), QStringLiteral("Films"));
        const QJsonObject series = doc["series"].toArray().at(0).toObject();
        QCOMPARE(series["name"].toString(), QStringLiteral("Great Show"));
        const QJsonObject season = series["seasons"].toArray().at(0).toObject();
        QCOMPARE(season["season"].toInt(), 1);
        const QJsonArray episodes = season["episodes"].toArray();
        QCOMPARE(episodes.size(), 2);
        QCOMPARE(episodes.at(0).toObject()["episodeNum"].toInt(), 1);
        QCOMPARE(episodes.at(0).toObject()["subtitleSources"].toArray().size(), 0);
    }

    void summaryAndFailures() {
        const QString fixture = qEnvironmentVariable("KIVO_TEST_DATA") + QStringLiteral("/small.m3u");
        const kivo::test::CliRun ok = runKivoCli({"catalog", "m3u", fixture});
        QCOMPARE(ok.exitCode, 0);
        QVERIFY2(ok.out.contains("Live channels: 1") && ok.out.contains("Movies: 1"), ok.out.constData());

        const kivo::test::CliRun missing = runKivoCli({"catalog", "m3u", "/nonexistent/kivo.m3u"});
        QCOMPARE(missing.exitCode, 1);
        // A file of this computer: no server was involved.
        QVERIFY2(
            missing.err.contains("Could not read the playlist file. Check that it is still there and try "
                                 "again.\n(the file does not exist)"),
            qPrintable(missing.err));
        QVERIFY2(!missing.err.contains("Could not reach the server"), qPrintable(missing.err));

        kivo::test::TestHttpServer server;
        server.route("/xmltv.php", kivo::test::Reply{.status = 403, .body = "denied"});
        const kivo::test::CliRun guide =
            runKivoCli({"guide", server.url("/xmltv.php?username=alice&password=s3cret"), "--json"});
        QCOMPARE(guide.exitCode, 1);
        QVERIFY2(guide.err.contains("the server answered 403 Forbidden"), qPrintable(guide.err));
        QVERIFY(!guide.err.contains("alice") && !guide.err.contains("s3cret"));
        QVERIFY(guide.out.isEmpty());
    }

    // Each category's count, with its items in runs and apart.
    void summaryCountsEachCategory() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("groups.m3u"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray playlist = "#EXTM3U\n";
        // A comes twice in a row and once more after B, so counting runs instead of categories
        // would give 2 and 1, not 3. The playlist's growing size goes into each address, which
        // makes the addresses differ.
        for (const char* group : {"A", "A", "B", "A", "C", "C"})
            playlist += QByteArray("#EXTINF:-1 group-title=\"") + group + "\"," + group + "\nhttp://h/" +
                        QByteArray::number(playlist.size()) + ".ts\n";
        file.write(playlist);
        // Closing writes out the buffered data before the program reads the file.
        file.close();
        const kivo::test::CliRun run = runKivoCli({"catalog", "m3u", path});
        QCOMPARE(run.exitCode, 0);
        // One string checks the number of categories, their order and each count: 3 + 1 + 2 makes
        // the six entries written.
        QVERIFY2(run.out.contains("Live categories: 3\n  A [A]: 3\n  B [B]: 1\n  C [C]: 2\n"),
                 run.out.constData());
    }

    // Devices never end: they are refused at once instead of being read for ever.
    void specialFilesAreRefused_data() {
        // Each row is a full argument list, so playlist and guide commands can share one test
        // body.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("playlist of zeros") << QStringList{"catalog", "m3u", "/dev/zero"};
        QTest::newRow("playlist of random bytes") << QStringList{"catalog", "m3u", "/dev/urandom"};
        QTest::newRow("guide of zeros") << QStringList{"guide", "/dev/zero"};
    }
    void specialFilesAreRefused() {
        QFETCH(QStringList, arguments);
        const kivo::test::CliRun run = runKivoCli(arguments);
        QCOMPARE(run.exitCode, 1);
        // The text is checked too, because exit code 1 alone would also fit other failures, such
        // as the unreachable playlist above.
        QVERIFY2(run.err.contains("is not a regular file"), qPrintable(run.err));
    }

    // Only what is known to be secret is masked: a public address shaped like an Xtream
    // stream's stays whole, and --raw prints every address as it is, for another player.
    void addressesAreMaskedOnlyWhereSecret() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("public.m3u"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QStringList addresses{"https://hlspackager.akamaized.net/live/DB/NEWS/HLS/news.m3u8",
                                    "https://cdn.invalid/live/a/b/1.m3u8?token=abc123",
                                    "http://bob:s3cret@cdn.invalid/live.ts"};
        QByteArray playlist = "#EXTM3U\n";
        for (const QString& address : addresses)
            playlist += "#EXTINF:-1,Channel\n" + address.toUtf8() + "\n";
        file.write(playlist);
        file.close();

        const auto streamsOf = [](const kivo::test::CliRun& run) {
            QStringList streams;
            for (const QJsonValue& channel :
                 QJsonDocument::fromJson(run.out).object()["liveChannels"].toArray())
                streams << channel.toObject()["streamUrl"].toString();
            return streams;
        };
        const kivo::test::CliRun masked = runKivoCli({"catalog", "m3u", path, "--json"});
        QCOMPARE(masked.exitCode, 0);
        QCOMPARE(streamsOf(masked),
                 (QStringList{addresses[0], "https://cdn.invalid/live/a/b/1.m3u8?token=•••",
                              "http://•••@cdn.invalid/live.ts"}));
        const kivo::test::CliRun raw = runKivoCli({"catalog", "m3u", path, "--json", "--raw"});
        QCOMPARE(raw.exitCode, 0);
        QCOMPARE(streamsOf(raw), addresses);
    }

    // Without a command the usage is printed, every line of it ending in a newline, and it
    // says how addresses are shown and where the password may come from.
    void usageWithoutArguments() {
        const kivo::test::CliRun run = runKivoCli({});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.endsWith(QLatin1Char('\n')));
        QVERIFY(!run.err.endsWith(QLatin1String("\n\n\n")));
        QVERIFY2(run.err.contains("--raw") && run.err.contains("KIVO_PASSWORD"), qPrintable(run.err));
        for (const char* command : {"catalog xtream SERVER USERNAME [PASSWORD | --password-stdin]",
                                    "series SERVER USERNAME [PASSWORD | --password-stdin] SERIES_ID",
                                    "vod-subtitles SERVER USERNAME [PASSWORD | --password-stdin] STREAM_ID"})
            QVERIFY2(run.err.contains(QLatin1String(command)), command);
    }

    void demoAsJson() {
        const kivo::test::CliRun run = runKivoCli({"catalog", "demo", "--json"});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject doc = QJsonDocument::fromJson(run.out).object();
        // The guide is an object keyed by channel id, with an array of programmes under each key.
        const QJsonArray programmes = doc["guide"].toObject()["apple_cc"].toArray();
        QCOMPARE(programmes.size(), 1);
        // ISO 8601 with the local offset written out.
        QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$)")
                    .match(programmes.at(0).toObject()["start"].toString())
                    .hasMatch());
    }
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCatalogCli)
#include "test_catalog_cli.moc"
