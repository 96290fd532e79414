/*
 * Drives HttpClient against servers started inside the test process on the local machine and
 * checks both what it returns and how it fails. Requests go through runSync, which hands back the
 * result or lets the client's exception out, so failures are caught as TransferError or
 * BodyTooLargeError. Several tests run the same answer through get, which yields one body, and
 * getPieces, which yields a list joined by body(). Limits are set on the client or passed with a
 * single call, and tests choose sizes and times so that just the limit under test can trip. The
 * last tests check the text helpers for encoding and secret removal.
 */
#include "net/http_client.h"
#include "net/secrets.h"
#include "support/run_sync.h"
#include "support/test_http_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace kivo;
using namespace std::chrono_literals;

class TestHttpClient : public QObject {
    Q_OBJECT
private slots:
    void sendsHeadersAndReturnsBody() {
        test::TestHttpServer server;
        // The route is registered without a query while the request below adds ?q=1, so the test
        // server has to find a route by its path alone.
        server.route("/a", test::Reply{.body = R"({"x":1})"});
        HttpClient client(HttpOptions{.headers = {{"User-Agent", "Agent/1"}}});
        const HttpResponse response = test::runSync(client.get(QUrl(server.url("/a?q=1"))));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, QByteArray(R"({"x":1})"));
        QVERIFY(response.declaresJson());
        QCOMPARE(server.requests().at(0).userAgent, std::string("Agent/1"));
    }

    // Qt Test calls the _data function first and then runs the test of the same name once per row.
    // Each QFETCH must repeat a column's name and type exactly, or the run aborts.
    void failuresNeverQuoteTheQuery_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not found") << 404 << 0 << "answered 404";
        QTest::newRow("server error") << 500 << 0 << "answered 500";
        // Status 200 is harmless here: the 1500 ms delay is five times the 300 ms receive time-out
        // set below, so the client gives up before the status arrives.
        QTest::newRow("silent server") << 200 << 1500 << "Timed out";
    }
    void failuresNeverQuoteTheQuery() {
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(QString, expected);
        test::TestHttpServer server;
        server.route("/player_api.php", test::Reply{.status = status, .body = "x", .delayMs = delayMs});
        // The connect limit stays far above the receive limit so that the silent server can end
        // only by the latter.
        HttpClient client(HttpOptions{.connectTimeout = 5s, .receiveTimeout = 300ms});
        try {
            test::runSync(client.get(QUrl(server.url("/player_api.php?username=alice&password=s3cret"))));
            // Reached only if get returned normally. Without it a request that wrongly succeeded
            // would skip the catch block, and the test would pass without checking anything.
            QFAIL("expected a failure");
        } catch (const TransferError& error) {
            QVERIFY2(error.description().contains(expected), qPrintable(error.description()));
            QVERIFY(!error.description().contains(QLatin1String("alice")));
            QVERIFY(!error.description().contains(QLatin1String("s3cret")));
        }
    }

    // The description is what a person reads in brackets after the fixed sentence: what
    // happened, in plain words, never the network library's own text.
    void failuresSayWhatHappened_data() {
        // The path column holds three kinds of value: a leading slash means a route of the test
        // server, the words tls and refused are markers turned into addresses by the test, and the
        // rest goes to the client unchanged.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("403") << "/403"
                             << "the server answered 403 Forbidden";
        QTest::newRow("404") << "/404"
                             << "the server answered 404 Not Found";
        QTest::newRow("500") << "/500"
                             << "the server answered 500 Internal Server Error";
        QTest::newRow("503") << "/503"
                             << "the server answered 503 Service Unavailable";
        QTest::newRow("dropped body") << "/cut"
                                      << "the server's answer was cut off";
        QTest::newRow("redirect loop") << "/loop"
                                       << "too many redirects";
        QTest::newRow("tls to a plain server") << "tls"
                                               << "the secure connection could not be set up";
        QTest::newRow("refused") << "refused"
                                 << "the server refused the connection";
        QTest::newRow("ftp") << "ftp://127.0.0.1/list.m3u"
                             << "not an http or https address";
        QTest::newRow("no scheme") << "127.0.0.1/list.m3u"
                                   << "not an http or https address";
        QTest::newRow("empty") << ""
                               << "no address was given";
    }
    void failuresSayWhatHappened() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // Turns any logged warning that matches the pattern into a test failure, so a problem
        // reported only in the log does not hide behind a correct description.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Internal problem")));
        test::TestHttpServer server;
        const auto status = [](int code) { return test::Reply{.status = code, .body = "<html>x</html>"}; };
        server.route("/403", status(403));
        server.route("/404", status(404));
        server.route("/500", status(500));
        server.route("/503", status(503));
        // The server stops after 1000 of the 100000 bytes, so the client has received a good
        // status and part of a body when the connection ends.
        server.route("/cut", test::Reply{.body = QByteArray(100000, 'a'), .cutAfterBytes = 1000});
        // The route redirects to itself, so following it can never arrive anywhere; the chain ends
        // only when the client's side stops counting redirects.
        server.route("/loop", test::Reply{.status = 302, .location = server.url("/loop").toUtf8()});
        // Gets a port where nothing listens: a second server takes one, and leaving the block
        // destroys that server. The first server is already listening by then, so it cannot pick
        // up the freed port and answer in its place.
        int freePort = 0;
        {
            test::TestHttpServer gone;
            freePort = gone.port();
        }
        QString address = path;
        if (path.startsWith(QLatin1Char('/')))
            address = server.url(path + QStringLiteral("?username=alice&password=s3cret"));
        else if (path == QLatin1String("tls"))
            address = QStringLiteral("https://127.0.0.1:%1/x?password=s3cret").arg(server.port());
        else if (path == QLatin1String("refused"))
            address = QStringLiteral("http://127.0.0.1:%1/x?password=s3cret").arg(freePort);
        HttpClient client(HttpOptions{});
        // Both ways of fetching have to give the same words for the same failure, so each row runs
        // twice with one client and one address.
        for (const bool inPieces : {false, true}) {
            try {
                if (inPieces)
                    test::runSync(client.getPieces(QUrl(address)));
                else
                    test::runSync(client.get(QUrl(address)));
                QFAIL("expected a failure");
            } catch (const TransferError& error) {
                // Compares the whole text, not a part of it. Since no expected sentence holds the
                // query, a description that quoted the user name or password would fail here too.
                QCOMPARE(error.description(), expected);
            }
        }
        // An address the client does not speak is refused before any request.
        if (!path.startsWith(QLatin1Char('/')) && path != QLatin1String("tls"))
            QCOMPARE(server.requests().size(), size_t(0));
    }

    // A server that resets the connection in the middle of its answer (a TCP reset, not a
    // close): Qt may report the transfer as finished without an error. An answer shorter
    // than its declared length is cut off, however the connection ended. (An answer of
    // undeclared length ends where the connection ends; a reset cannot be told apart.)
    void resetInTheMiddleOfTheAnswer_data() {
        QTest::addColumn<bool>("inPieces");
        QTest::newRow("whole") << false;
        QTest::newRow("in pieces") << true;
    }
    void resetInTheMiddleOfTheAnswer() {
        QFETCH(bool, inPieces);
        const bool declaredLength = true;
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Internal problem")));
        QTcpServer server;
        // No port is given, so the system picks a free one; serverPort() below is valid only after
        // listen has succeeded.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The server lives in the test's own thread, so these handlers run while runSync lets the
        // event loop turn, not at the moment they are connected.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, declaredLength] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, declaredLength] {
                // The request is left unread: closing with unread bytes resets the connection.
                QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
                // The head promises 1000000 bytes and 300000 follow, so the answer is 700000 bytes
                // short and the client can tell from the length alone.
                head += declaredLength ? "Content-Length: 1000000\r\n\r\n" : "Connection: close\r\n\r\n";
                socket->write(head + QByteArray(300000, 'a'));
                // Hands the data to the system before the abort, which throws away whatever still
                // waits in the socket's own buffer. Without this the client might see no answer at
                // all instead of a partial one.
                socket->flush();
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                // The zero timer puts the abort off until control is back in the event loop, so
                // the socket is not torn down inside its own readyRead handler.
                QTimer::singleShot(0, socket, [socket] { socket->abort(); });
            });
        });
        // The cap is 8388608 bytes, above the declared 1000000, so a size failure cannot stand in
        // for the cut-off expected here.
        HttpClient client(HttpOptions{.maxBytes = 8 << 20});
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/list?password=s3cret").arg(server.serverPort()));
        try {
            if (inPieces)
                test::runSync(client.getPieces(url));
            else
                test::runSync(client.get(url));
            QFAIL("a cut-off answer was taken for a whole one");
        } catch (const TransferError& error) {
            QCOMPARE(error.description(), QStringLiteral("the server's answer was cut off"));
        }
    }

    void refusedConnectionFails() {
        int freePort = 0;
        {
            test::TestHttpServer server;
            freePort = server.port();
        }
        HttpClient client(HttpOptions{});
        // Passes for TransferError and types derived from it; another exception, or none, fails
        // the test. Only the type is checked, as the wording has its own rows above.
        QVERIFY_THROWS_EXCEPTION(
            TransferError,
            test::runSync(client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(freePort)))));
    }

    void bodyOverTheCapFails() {
        test::TestHttpServer server;
        server.route("/big", test::Reply{.body = QByteArray(100000, 'a')});
        // The client is built with its defaults, and the cap of 1000 comes with the call. This
        // shows that a limit given for one request takes effect against a body a hundred times as
        // large.
        HttpClient client(HttpOptions{});
        QVERIFY_THROWS_EXCEPTION(BodyTooLargeError,
                                 test::runSync(client.get(QUrl(server.url("/big")), {.maxBytes = 1000})));
    }

    // A request that names no cap of its own still has the client's.
    void everyRequestHasACap_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("trickleMs");
        // The test server compresses text for clients that accept gzip, as many servers do.
        QTest::newRow("length declared") << QByteArray("application/octet-stream") << 0;
        // The 1 ms pause is what sets this row apart from the first; with no length to read
        // beforehand, the client has to count bytes as they come.
        QTest::newRow("length not declared") << QByteArray("application/octet-stream") << 1;
        // 300000 equal letters compress to far less than the 100000-byte cap, so in this row only
        // the decoded size can exceed it.
        QTest::newRow("compressed by the server") << QByteArray("application/json") << 0;
    }
    void everyRequestHasACap() {
        QFETCH(QByteArray, contentType);
        QFETCH(int, trickleMs);
        test::TestHttpServer server;
        server.route("/big", test::Reply{.body = QByteArray(300000, 'a'),
                                         .contentType = contentType,
                                         .trickleMs = trickleMs,
                                         .trickleBytes = 100000});
        HttpClient client(HttpOptions{.maxBytes = 100000});
        try {
            test::runSync(client.get(QUrl(server.url("/big"))));
            QFAIL("expected a failure");
        } catch (const BodyTooLargeError& error) {
            // The message gives the cap in units of 1024 bytes: 100000 / 1024 is 97.66, shown as
            // 98.
            QVERIFY2(error.description().contains(QLatin1String("larger than 98 KB")),
                     qPrintable(error.description()));
        }
        // In pieces, the decoded size is held to the cap where the pieces are decoded.
        QVERIFY_THROWS_EXCEPTION(BodyTooLargeError,
                                 test::runSync(client.getPieces(QUrl(server.url("/big")))).body());
    }

    // The idle time-out alone lets a server that sends a byte now and then hold a
    // request for as long as it likes.
    void deadlineEndsATricklingAnswer() {
        test::TestHttpServer server;
        // At one byte per pause the answer would need about 60 × 50 = 3000 ms, ten times the
        // deadline passed below.
        server.route("/slow", test::Reply{.body = QByteArray(60, 'a'), .trickleMs = 50});
        // Each 50 ms pause stays far below the 5 s idle limit, and the client's own deadline is 5
        // s as well. The 300 ms in the expected text therefore proves that the value given with
        // the call replaced the client's.
        HttpClient client(HttpOptions{.receiveTimeout = 5s, .deadline = 5s});
        try {
            test::runSync(client.get(QUrl(server.url("/slow?password=s3cret")), {.deadline = 300ms}));
            QFAIL("expected a failure");
        } catch (const TransferError& error) {
            QCOMPARE(error.description(),
                     QStringLiteral("The server did not finish its answer within 300 ms"));
        }
    }

    // Compressed answers are decoded under the cap: what counts is the size after
    // decompression, whatever the ratio.
    void compressedAnswers_data() {
        QTest::addColumn<qint64>("plainBytes");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("fits");
        // Blanks shrink roughly a thousandfold, so a client that refused answers by their
        // compression ratio would fail this row, although 12 MB fits under the cap.
        QTest::newRow("12 MB of blanks under a 16 MB cap")
            << (qint64(12) << 20) << (qint64(16) << 20) << true;
        // On the wire this is only some tens of kilobytes, well below 1 MB. A cap applied to
        // received bytes alone would let it through.
        QTest::newRow("32 MB of blanks over a 1 MB cap") << (qint64(32) << 20) << (qint64(1) << 20) << false;
    }
    void compressedAnswers() {
        QFETCH(qint64, plainBytes);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, fits);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Internal problem")));
        // The two brackets make up for the 2 subtracted, so the length is exactly plainBytes,
        // which must be at least 2. The result is valid JSON, an empty array.
        const QByteArray plain = "[" + QByteArray(plainBytes - 2, ' ') + "]";
        test::TestHttpServer server;
        server.route("/z", test::Reply{.body = test::gzipped(plain), .contentEncoding = "gzip"});
        HttpClient client(HttpOptions{.maxBytes = maxBytes});
        if (fits) {
            QCOMPARE(test::runSync(client.get(QUrl(server.url("/z")))).body, plain);
            const HttpPieces pieces = test::runSync(client.getPieces(QUrl(server.url("/z"))));
            // getPieces passes the encoding along with the pieces, and body() returns the plain
            // text, so decoding belongs to the reader of the pieces.
            QCOMPARE(pieces.contentEncoding, QByteArray("gzip"));
            QCOMPARE(pieces.body(), plain);
        } else {
            QVERIFY_THROWS_EXCEPTION(BodyTooLargeError, test::runSync(client.get(QUrl(server.url("/z")))));
        }
    }

    void damagedCompressionFails() {
        test::TestHttpServer server;
        QByteArray broken = test::gzipped(QByteArray(5000, 'x'));
        // A gzip stream ends in 8 bytes of checksum and length. Cutting 10 removes those and the
        // last 2 bytes of compressed data, so the decoder never reaches the end of the stream.
        broken.chop(10);
        server.route("/z", test::Reply{.body = broken, .contentEncoding = "gzip"});
        server.route("/br", test::Reply{.body = "x", .contentEncoding = "br"});
        HttpClient client(HttpOptions{});
        QVERIFY_THROWS_EXCEPTION(TransferError, test::runSync(client.get(QUrl(server.url("/z")))));
        QVERIFY_THROWS_EXCEPTION(TransferError, test::runSync(client.get(QUrl(server.url("/br")))));
    }

    // A large body reaches its reader in pieces: no single copy of the whole body is
    // made where it was received.
    void largeBodiesArriveInPieces() {
        // The buffer starts uninitialized, so the loop has to write every one of its 3145728 bytes
        // before it is used.
        QByteArray body(3 << 20, Qt::Uninitialized);
        // The running alphabet, unlike a constant fill, lets the final comparison notice pieces
        // joined in the wrong order.
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char('a' + i % 26);
        test::TestHttpServer server;
        server.route("/list", test::Reply{.body = body, .contentType = "application/octet-stream"});
        HttpClient client(HttpOptions{.maxBytes = 8 << 20});
        const HttpPieces pieces = test::runSync(client.getPieces(QUrl(server.url("/list"))));
        QVERIFY(pieces.pieces.size() > 1);
        for (const QByteArray& piece : pieces.pieces)
            QVERIFY(piece.size() <= HttpClient::pieceBytes);
        // Holds because the content type is one the test server leaves uncompressed; with a text
        // type, the size received could differ from the body's.
        QCOMPARE(pieces.size, body.size());
        QCOMPARE(pieces.body(), body);
    }

    void uriComponentEncoding_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("encoded");
        // The marks ! * ' ( ) must stay as they are, as in JavaScript's encodeURIComponent.
        // QUrl::toPercentEncoding escapes them by default, so it cannot simply take this
        // function's place.
        QTest::newRow("unreserved kept") << "aZ09-_.!~*'()"
                                         << "aZ09-_.!~*'()";
        // A space becomes %20, not a plus sign, and a real plus becomes %2B, so the two cannot be
        // confused when decoded.
        QTest::newRow("reserved escaped") << "a&b c/d?e=f#g+h"
                                          << "a%26b%20c%2Fd%3Fe%3Df%23g%2Bh";
        // Escapes are made per UTF-8 byte, not per character: é is C3 A9 and gives two, € is E2 82
        // AC and gives three.
        QTest::newRow("utf-8") << QStringLiteral("é€") << "%C3%A9%E2%82%AC";
    }
    void uriComponentEncoding() {
        QFETCH(QString, raw);
        QFETCH(QString, encoded);
        QCOMPARE(encodeUriComponent(raw), encoded);
    }

    void secretsAreRemovedInEveryForm() {
        const QString text = QStringLiteral("failed for p&ss w and p%26ss%20w at host");
        // The secret is passed in plain form only, yet its escaped form p%26ss%20w has to go as
        // well. The empty entry must have no effect, since an empty string matches at every
        // position; the last check shows that the surrounding text survives.
        const QString clean = removeSecrets(text, {QStringLiteral("p&ss w"), QString()});
        QVERIFY(!clean.contains(QLatin1String("p&ss")));
        QVERIFY(!clean.contains(QLatin1String("p%26ss")));
        QVERIFY(clean.contains(QLatin1String("at host")));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
