#include "net/secrets.h"

#include <QtTest>

using namespace kivo;

class TestSecrets : public QObject {
    Q_OBJECT
private slots:
    void addressesAreMasked_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user info") << "http://u:PASSWORD@host:8080/x"
                                   << "http://•••@host:8080/x";
        QTest::newRow("user info without password") << "https://alice@host/"
                                                    << "https://•••@host/";
        QTest::newRow("at sign inside the password") << "http://u:p@ss@host/get.php"
                                                     << "http://•••@host/get.php";
        QTest::newRow("playlist link")
            << "http://host/get.php?username=alice&password=PW&type=m3u_plus&output=ts"
            << "http://host/get.php?username=•••&password=•••&type=m3u_plus&output=ts";
        QTest::newRow("guide link") << "http://host/xmltv.php?username=alice&password=PW"
                                    << "http://host/xmltv.php?username=•••&password=•••";
        QTest::newRow("every credential name, any case")
            << "https://h/a?PASS=1&pwd=2&Token=3&key=4&user=5&passwd=6&api_key=7&keep=8"
            << "https://h/a?PASS=•••&pwd=•••&Token=•••&key=•••&user=•••&passwd=•••&api_key=•••&keep=8";
        QTest::newRow("names that only end like one") << "http://h/a?monkey=1&superuser=2"
                                                      << "http://h/a?monkey=1&superuser=2";
        QTest::newRow("fragment stays") << "http://h/a?password=x#top"
                                        << "http://h/a?password=•••#top";
        // A path shaped like an Xtream stream's is no credential by its shape: public
        // packagers serve /live/CHANNEL/QUALITY/... (hlspackager.akamaized.net).
        QTest::newRow("public path shaped like a stream's")
            << "https://hlspackager.akamaized.net/live/DB/NEWS/HLS/news.m3u8"
            << "https://hlspackager.akamaized.net/live/DB/NEWS/HLS/news.m3u8";
        QTest::newRow("stream path of an unknown account") << "http://host/series/a/b/9.mp4"
                                                           << "http://host/series/a/b/9.mp4";
        QTest::newRow("plain address") << "http://host/list.m3u"
                                       << "http://host/list.m3u";
        QTest::newRow("local path") << "/home/me/list.m3u"
                                    << "/home/me/list.m3u";
        QTest::newRow("empty") << ""
                               << "";
    }
    void addressesAreMasked() {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QCOMPARE(maskAddress(address), shown);
        if (QUrl(address).isValid())
            QCOMPARE(maskAddress(QUrl(address)), shown);
    }

    // The account's own user name and password are masked wherever they appear.
    void theAccountIsMaskedWherever_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("shown");
        const QStringList account{"alice", "P&W d"};
        QTest::newRow("live stream path")
            << "http://host:80/live/alice/P&W d/1234.ts" << account << "http://host:80/live/•••/•••/1234.ts";
        QTest::newRow("movie path, password encoded")
            << "http://host/movie/alice/P%26W%20d/77.mkv" << account << "http://host/movie/•••/•••/77.mkv";
        QTest::newRow("timeshift path")
            << "http://host/timeshift/alice/P&W d/60/2024-03-01:18-30/7.ts" << account
            << "http://host/timeshift/•••/•••/60/2024-03-01:18-30/7.ts";
        QTest::newRow("another account's path")
            << "http://host/live/bob/other/1.ts" << account << "http://host/live/bob/other/1.ts";
        QTest::newRow("one-letter account")
            << "http://host:8080/live/u/p/1.ts?password=p" << QStringList{"u", "p"}
            << "http://host:8080/live/•••/•••/1.ts?password=•••";
        QTest::newRow("inside an encoded address")
            << "http://h/go?to=http%3A%2F%2Fh%2Flive%2Falice%2FP%26W%20d%2F1.ts" << account
            << "http://h/go?to=http%3A%2F%2Fh%2Flive%2F•••%2F•••%2F1.ts";
        QTest::newRow("no secrets") << "http://host/live/alice/PW/1.ts" << QStringList()
                                    << "http://host/live/alice/PW/1.ts";
    }
    void theAccountIsMaskedWherever() {
        QFETCH(QString, address);
        QFETCH(QStringList, secrets);
        QFETCH(QString, shown);
        QCOMPARE(maskAddress(address, secrets), shown);
    }

    // What a playlist link carries of its account is what its entries may carry too.
    void credentialsOfAnAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("credentials");
        QTest::newRow("playlist link")
            << "http://h/get.php?username=alice&password=P%26W&type=m3u_plus" << QStringList{"alice", "P&W"};
        QTest::newRow("user info") << "http://bob:s3cret@h/list.m3u" << QStringList{"bob", "s3cret"};
        QTest::newRow("token") << "https://h/list.m3u?Token=abc&x=1" << QStringList{"abc"};
        QTest::newRow("public") << "https://iptv-org.github.io/iptv/index.m3u" << QStringList();
        QTest::newRow("local path") << "/home/me/list.m3u" << QStringList();
    }
    void credentialsOfAnAddress() {
        QFETCH(QString, address);
        QFETCH(QStringList, credentials);
        QCOMPARE(credentialsIn(address), credentials);
    }

    void addressesInsideTextsAreMasked_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("error string")
            << "Error transferring http://u:PW@h/x?password=PW - server replied: Not Found"
            << "Error transferring http://•••@h/x?password=••• - server replied: Not Found";
        QTest::newRow("quoted") << "Opening \"http://h/live/a/PW/1.ts?token=T\" failed"
                                << "Opening \"http://h/live/a/PW/1.ts?token=•••\" failed";
        QTest::newRow("two addresses") << "from http://h/a?token=T to https://h/b?key=K"
                                       << "from http://h/a?token=••• to https://h/b?key=•••";
        QTest::newRow("a pair outside any address") << "query was username=alice&password=PW"
                                                    << "query was username=•••&password=•••";
        QTest::newRow("no address") << "The file does not exist"
                                    << "The file does not exist";
    }
    void addressesInsideTextsAreMasked() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(maskAddressesIn(text), shown);
    }
};

QTEST_GUILESS_MAIN(TestSecrets)
#include "test_secrets.moc"
