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
        QTest::newRow("live stream path") << "http://host:80/live/alice/PW/1234.ts"
                                          << "http://host:80/live/•••/•••/1234.ts";
        QTest::newRow("movie stream path") << "http://host/movie/alice/PW/77.mkv"
                                           << "http://host/movie/•••/•••/77.mkv";
        QTest::newRow("series stream path") << "http://host/series/a/b/9.mp4"
                                            << "http://host/series/•••/•••/9.mp4";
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

    void addressesInsideTextsAreMasked_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("error string")
            << "Error transferring http://u:PW@h/x?password=PW - server replied: Not Found"
            << "Error transferring http://•••@h/x?password=••• - server replied: Not Found";
        QTest::newRow("quoted") << "Opening \"http://h/live/a/PW/1.ts\" failed"
                                << "Opening \"http://h/live/•••/•••/1.ts\" failed";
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
