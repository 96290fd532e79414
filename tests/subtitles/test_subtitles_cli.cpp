/*
 * Drives the kivo-cli subtitles commands as separate processes and checks their exit codes,
 * standard output and error text. An HTTP server inside the test plays both add-ons and the file
 * host, and the CLI learns the add-on addresses from environment variables. A search goes from the
 * catalogue answer to the subtitle list, whose URL a download then fetches. The server answers on
 * its own threads, so it keeps serving while the test thread blocks on the child process.
 */
#include "subtitles/opensubtitles_service.h"
#include "support/kivo_cli.h"
#include "support/test_http_server.h"

#include <QtTest>
#include <httplib.h>

using namespace kivo;

// Runs the real kivo-cli against local add-ons and a local file host.
class TestSubtitlesCli : public QObject {
    Q_OBJECT

    test::TestHttpServer _server;
    // Becomes the child's TMPDIR, so downloads land in a folder that is removed with the test
    // object.
    QTemporaryDir _temp;

    test::CliRun cli(const QStringList& arguments) {
        // The child gets exactly this set of variables, not additions to its parent's, so it has
        // to start from the system environment.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KIVO_CATALOGUE_ADDON_BASE"),
                           _server.url(QStringLiteral("/catalogue")));
        environment.insert(QStringLiteral("KIVO_SUBTITLES_ADDON_BASE"), _server.url(QStringLiteral("/subs")));
        environment.insert(QStringLiteral("TMPDIR"), _temp.path());
        return test::runKivoCli(arguments, environment);
    }

private slots:
    void searchesDownloadsAndDecodes() {
        QVERIFY(_temp.isValid());
        const QString file = _server.url(QStringLiteral("/files/1.srt"));
        // Routes match the decoded path exactly, so this one answers only if the CLI reduces "EN -
        // Movie Title (2010)" to "Movie Title"; other search texts get a 404.
        _server.route("/catalogue/catalog/movie/top/search=Movie Title.json",
                      test::Reply{.body = R"({"metas":[{"id":"tt5"}]})"});
        _server.route(
            "/subs/subtitles/movie/tt5.json",
            test::Reply{
                .body =
                    QString::fromLatin1(R"({"subtitles":[{"lang":"per","url":"%1"}]})").arg(file).toUtf8()});
        // Not valid UTF-8, since 0x90 cannot start a character. The checks below pass only if the
        // CLI converts 0x90 to U+06AF and 0xED to U+06CC and writes the result as UTF-8.
        const QByteArray persian("\x90\xED\n");
        _server.route("/files/1.srt", test::Reply{.body = persian});
        _server.route("/files/broken.srt", test::Reply{.status = 500});

        const test::CliRun search = cli({"subtitles", "search", "EN - Movie Title (2010)", "--lang", "fa"});
        QCOMPARE(search.exitCode, 0);
        const QJsonArray list = QJsonDocument::fromJson(search.out).array();
        QCOMPARE(list.size(), 1);
        // The search asked for "fa", yet the listing keeps the add-on's own "per". The add-on's
        // entry has no id, so the URL is expected as both id and downloadUrl.
        QCOMPARE(list.at(0).toObject(),
                 (QJsonObject{{"id", file}, {"title", "Online #1"}, {"lang", "per"}, {"downloadUrl", file}}));

        const test::CliRun get = cli({"subtitles", "get", file, "--lang", "fa", "--id", "tt5/1"});
        QCOMPARE(get.exitCode, 0);
        const QString path = QString::fromUtf8(get.out).trimmed();
        QCOMPARE(path, QDir(_temp.path())
                           .filePath(QStringLiteral("kivo_subtitles/") +
                                     OpenSubtitlesService::subtitleFileName({.id = "tt5/1", .lang = "fa"})));
        QFile stored(path);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray expected = QStringLiteral("\u06AF\u06CC\n").toUtf8();
        QCOMPARE(stored.readAll(), expected);

        const test::CliRun failed =
            cli({"subtitles", "get", _server.url(QStringLiteral("/files/broken.srt"))});
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.contains("the server answered 500"), qPrintable(failed.err));
        QVERIFY(failed.out.isEmpty());

        const QString raw = _temp.filePath(QStringLiteral("raw.srt"));
        QFile rawFile(raw);
        QVERIFY(rawFile.open(QIODevice::WriteOnly));
        rawFile.write(persian);
        rawFile.close();
        // No --lang is passed here, so the same text must come out without a language hint.
        const test::CliRun decode = cli({"subtitles", "decode", raw});
        QCOMPARE(decode.exitCode, 0);
        QCOMPARE(decode.out, expected);
    }

    // A search that could not be made is no "nothing found": it fails with its reason.
    void searchThatCannotBeMadeFails_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server error") << 500 << false << "the server answered 500";
        QTest::newRow("not json") << 200 << false << "the service's answer could not be read";
        // The status is unused in this row: the CLI is pointed at a closed port and never reaches
        // the add-on server.
        QTest::newRow("refused") << 0 << true << "the server refused the connection";
    }
    void searchThatCannotBeMadeFails() {
        QFETCH(int, status);
        QFETCH(bool, refused);
        QFETCH(QString, reason);
        test::TestHttpServer addons;
        addons.fallback([status](const httplib::Request&) {
            return test::Reply{.status = status, .body = "<html>busy</html>", .contentType = "text/html"};
        });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QString base = addons.url(QStringLiteral("/a"));
        if (refused) {
            int freePort = 0;
            {
                // Starting and destroying a server yields a port that nothing listens on any more,
                // so connecting to it is refused.
                test::TestHttpServer gone;
                freePort = gone.port();
            }
            base = QStringLiteral("http://127.0.0.1:%1/a").arg(freePort);
        }
        environment.insert(QStringLiteral("KIVO_CATALOGUE_ADDON_BASE"), base);
        environment.insert(QStringLiteral("KIVO_SUBTITLES_ADDON_BASE"), base);
        environment.insert(QStringLiteral("TMPDIR"), _temp.path());
        const test::CliRun search = test::runKivoCli({"subtitles", "search", "Movie Title"}, environment);
        QCOMPARE(search.exitCode, 1);
        QVERIFY2(search.err.contains("Could not search online subtitles."), qPrintable(search.err));
        QVERIFY2(search.err.contains(reason), qPrintable(search.err));
        QVERIFY(search.out.isEmpty());

        // Nothing found is still an empty list and success.
        addons.fallback([](const httplib::Request&) { return test::Reply{.body = R"({"metas":[]})"}; });
        // The refused row is left out because its environment still points at the closed port.
        if (!refused) {
            const test::CliRun none = test::runKivoCli({"subtitles", "search", "Movie Title"}, environment);
            QCOMPARE(none.exitCode, 0);
            QCOMPARE(QJsonDocument::fromJson(none.out).array().size(), 0);
        }
    }

    // A device never ends: it is refused, not read for ever.
    void decodeRefusesWhatIsNotARegularFile() {
        // A run that never ended would come back as -1 after a minute, so expecting 1 also proves
        // that the CLI stopped by itself.
        const test::CliRun decode = cli({"subtitles", "decode", "/dev/zero"});
        QCOMPARE(decode.exitCode, 1);
        QVERIFY2(decode.err.contains("/dev/zero is not a regular file"), qPrintable(decode.err));
        QVERIFY(decode.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSubtitlesCli)
#include "test_subtitles_cli.moc"
