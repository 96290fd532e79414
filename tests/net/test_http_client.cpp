#include "net/http_client.h"
#include "net/secrets.h"
#include "support/run_sync.h"
#include "support/test_http_server.h"

#include <QtTest>

using namespace kivo;
using namespace std::chrono_literals;

class TestHttpClient : public QObject {
    Q_OBJECT
private slots:
    void sendsHeadersAndReturnsBody() {
        test::TestHttpServer server;
        server.route("/a", test::Reply{.body = R"({"x":1})"});
        HttpClient client(HttpOptions{.headers = {{"User-Agent", "Agent/1"}}});
        const HttpResponse response = test::runSync(client.get(QUrl(server.url("/a?q=1"))));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, QByteArray(R"({"x":1})"));
        QVERIFY(response.declaresJson());
        QCOMPARE(server.requests().at(0).userAgent, std::string("Agent/1"));
    }

    void failuresNeverQuoteTheQuery_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not found") << 404 << 0 << "HTTP 404";
        QTest::newRow("server error") << 500 << 0 << "HTTP 500";
        QTest::newRow("silent server") << 200 << 1500 << "Timed out";
    }
    void failuresNeverQuoteTheQuery() {
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(QString, expected);
        test::TestHttpServer server;
        server.route("/player_api.php", test::Reply{.status = status, .body = "x", .delayMs = delayMs});
        HttpClient client(HttpOptions{.connectTimeout = 5s, .receiveTimeout = 300ms});
        try {
            test::runSync(client.get(QUrl(server.url("/player_api.php?username=alice&password=s3cret"))));
            QFAIL("expected a failure");
        } catch (const TransferError& error) {
            QVERIFY2(error.description().contains(expected), qPrintable(error.description()));
            QVERIFY(!error.description().contains(QLatin1String("alice")));
            QVERIFY(!error.description().contains(QLatin1String("s3cret")));
        }
    }

    void refusedConnectionFails() {
        int freePort = 0;
        {
            test::TestHttpServer server;
            freePort = server.port();
        }
        HttpClient client(HttpOptions{});
        QVERIFY_THROWS_EXCEPTION(TransferError,
                                 test::runSync(client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(freePort)))));
    }

    void bodyOverTheCapFails() {
        test::TestHttpServer server;
        server.route("/big", test::Reply{.body = QByteArray(100000, 'a')});
        HttpClient client(HttpOptions{});
        QVERIFY_THROWS_EXCEPTION(TransferError, test::runSync(client.get(QUrl(server.url("/big")), {.maxBytes = 1000})));
    }

    void uriComponentEncoding_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("unreserved kept") << "aZ09-_.!~*'()" << "aZ09-_.!~*'()";
        QTest::newRow("reserved escaped") << "a&b c/d?e=f#g+h" << "a%26b%20c%2Fd%3Fe%3Df%23g%2Bh";
        QTest::newRow("utf-8") << QStringLiteral("é€") << "%C3%A9%E2%82%AC";
    }
    void uriComponentEncoding() {
        QFETCH(QString, raw);
        QFETCH(QString, encoded);
        QCOMPARE(encodeUriComponent(raw), encoded);
    }

    void secretsAreRemovedInEveryForm() {
        const QString text = QStringLiteral("failed for p&ss w and p%26ss%20w at host");
        const QString clean = removeSecrets(text, {QStringLiteral("p&ss w"), QString()});
        QVERIFY(!clean.contains(QLatin1String("p&ss")));
        QVERIFY(!clean.contains(QLatin1String("p%26ss")));
        QVERIFY(clean.contains(QLatin1String("at host")));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
