// The phone setup server against real HTTP clients on 127.0.0.1: its routes and
// replies, the details it hands to the screen, its limits, one check at a time, and
// its lifecycle (ports, codes, stopping).

#include "phone_fixture.h"
#include "remote/phone_page.h"
#include "screens/account/login_controller.h"
#include "state/app_state.h"
#include "support/manual_clock.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kivo;
using namespace kivo::test;

namespace {

const std::string kFilledXtream =
    R"({"type":"xtream","server":"http://p.example:8080","username":"u","password":"p"})";

// Sends raw bytes and reads the whole answer (bounded by the socket's own time-out).
// The sending side stays open: the server answers no client that has hung up.
std::string rawExchange(int port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The ten seconds apply to each recv(), so an answer that keeps arriving in pieces may take
    // longer in total.
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Stays empty when the connection fails. The callers compare the start of the answer with a
    // status line, so that case fails their check with an empty text.
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char buffer[4096];
        // Zero means the server closed the connection and a negative value an error or time-out.
        // Both end the loop and keep what was gathered, so an answer is still returned when the
        // server leaves the connection open, just ten seconds later.
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

// Returns a connected descriptor that the caller has to close, or -1 when the connection fails.
// The receive time-out set here is what lets answerUntilClosed() report a server that keeps
// waiting.
int connectTo(int port, int receiveSeconds = 10) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{receiveSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// With MSG_NOSIGNAL, writing to a connection the server has already closed returns an error;
// without it the signal would end the whole test process. Some tests write to clients the server
// may have dropped.
void sendAll(int fd, const std::string& bytes) {
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// What the server sent until it closed the connection, or none when it still holds the
// connection open after the socket's receive time-out.
std::optional<std::string> answerUntilClosed(int fd) {
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // A reset counts as closed too: a server that closes with unread bytes from the client can
        // cause one in place of an orderly end. The bytes received before it are still returned.
        // errno is looked at only when recv() has failed, the one case in which it is meaningful.
        if (n == 0 || errno == ECONNRESET)
            return answer;
        return std::nullopt; // timed out: the server is still waiting for this client
    }
}

// Writes an expected map as JSON, so a row reads like the form it belongs to. Text that is not an
// object gives an empty map.
QVariantMap mapOf(const char* json) {
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// Fills the gap between head and tail so that the whole has exactly `length` UTF-16 units. With
// the 49-unit head and 2-unit tail used below, a length of 16384 takes 16333 fillers. `length`
// must be at least head and tail together.
QString withLength(const QString& head, const QString& tail, qsizetype length, QChar filler) {
    return head + QString(length - head.size() - tail.size(), filler) + tail;
}

} // namespace

class TestPhoneSetupServer : public QObject {
    Q_OBJECT

private slots:
    void lanAddress_data();
    void lanAddress();
    void routes_data();
    void routes();
    void post_data();
    void post();
    void oversizedBodiesAreRefusedUnread_data();
    void oversizedBodiesAreRefusedUnread();
    void declaredLengthBeyondAnyBodyIsRefusedAtOnce();
    void ambiguousLengthsAreRefused_data();
    void ambiguousLengthsAreRefused();
    void slowClientsLoseTheirWorkersAtTheDeadline();
    void labelsAreTheTvs_data();
    void labelsAreTheTvs();
    void failedCheckAnswersFailure();
    void secondPhoneWhileCheckingIsTold();
    void checkThatNeverAnswersTimesOut();
    void stopFreesPortAndFinishesInFlight();
    void destroyingAnswersWaitingPhone();
    void stoppedThenDestroyedStillAnswersCheck();
    void takenPortFallsBack();
    void noNetworkStartsNothing();
    void codesAreRandomAndWellFormed();
};

void TestPhoneSetupServer::lanAddress_data() {
    // Interfaces in the system's order: "name[/friendly]=address,address;…".
    QTest::addColumn<QString>("interfaces");
    QTest::addColumn<QString>("chosen"); // empty: none
    // docker0 comes first and has a usable address, yet wlan0 wins: a preferred name counts for
    // more than the system's order. The next row shows that the order decides when no name is
    // preferred.
    QTest::newRow("wireless after others") << "lo=127.0.0.1;docker0=172.17.0.1;wlan0=192.168.1.20"
                                           << "192.168.1.20";
    QTest::newRow("no preferred name: first usable") << "docker0=172.17.0.1;tun0=10.8.0.2"
                                                     << "172.17.0.1";
    // Here the system name says nothing and the friendly name after the slash makes the interface
    // a preferred one.
    QTest::newRow("Ethernet counts as eth") << "virbr0=192.168.122.1;x1/Ethernet=192.168.1.7"
                                            << "192.168.1.7";
    QTest::newRow("en names are wired") << "br0=10.0.0.1;enp3s0=192.168.0.5"
                                        << "192.168.0.5";
    QTest::newRow("case does not matter") << "tun0=10.8.0.2;WLAN1=192.168.2.3"
                                          << "192.168.2.3";
    QTest::newRow("link-local skipped within interface") << "eth0=169.254.10.1,192.168.1.30"
                                                         << "192.168.1.30";
    // The preferred interface has just IPv6 addresses, so it offers nothing and the choice moves
    // on to docker0.
    QTest::newRow("IPv6 not considered") << "wlan0=fe80::1,2001:db8::5;docker0=172.17.0.1"
                                         << "172.17.0.1";
    // Loopback is told by the address and not by the interface's name: eth0 is passed over here as
    // well.
    QTest::newRow("loopback never") << "lo=127.0.0.1;eth0=127.0.1.1"
                                    << "";
    QTest::newRow("only link-local") << "eth0=169.254.3.4"
                                     << "";
    QTest::newRow("nothing listed") << ""
                                    << "";
}

void TestPhoneSetupServer::lanAddress() {
    QFETCH(QString, interfaces);
    QFETCH(QString, chosen);
    QList<NetworkInterfaceAddresses> list;
    for (const QString& entry : interfaces.split(';', Qt::SkipEmptyParts)) {
        const QString names = entry.section('=', 0, 0);
        // Without a slash both sections give the whole name, so "lo" becomes system name and
        // friendly name alike; "x1/Ethernet" is split into x1 and Ethernet.
        NetworkInterfaceAddresses interface {
            names.section('/', 0, 0), names.section('/', -1), {}
        };
        for (const QString& address : entry.section('=', 1).split(','))
            interface.addresses.append(QHostAddress(address));
        list.append(interface);
    }
    // No choice is turned into an empty string, which is how the rows write "none".
    QCOMPARE(chooseLanAddress(list).value_or(QString()), chosen);
}

void TestPhoneSetupServer::routes_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path"); // CODE stands for the server's code
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("bodyHas"); // empty: the body must be empty
    const QString html = "text/html; charset=utf-8";
    const QString title = "<title>Kivo Player · Add account</title>";
    QTest::newRow("page") << "GET"
                          << "/CODE" << 200 << html << title;
    // The path is compared without its query, so extra parameters still lead to the page.
    QTest::newRow("page, query ignored") << "GET"
                                         << "/CODE?x=1" << 200 << html << title;
    QTest::newRow("root") << "GET"
                          << "/" << 404 << "text/plain; charset=utf-8"
                          << "Not found";
    // The code is matched with its case: the same letters in upper case are an unknown path.
    QTest::newRow("code in other case") << "GET"
                                        << "/UPPER" << 404 << "text/plain; charset=utf-8"
                                        << "Not found";
    QTest::newRow("below the code") << "GET"
                                    << "/CODE/x" << 404 << "text/plain; charset=utf-8"
                                    << "Not found";
    QTest::newRow("post elsewhere") << "POST"
                                    << "/other" << 404 << "text/plain; charset=utf-8"
                                    << "Not found";
    // On the code's own path, methods other than GET and POST get 405 with no body and no content
    // type. HEAD is among them, although GET on the same path works.
    QTest::newRow("put") << "PUT"
                         << "/CODE" << 405 << ""
                         << "";
    QTest::newRow("head") << "HEAD"
                          << "/CODE" << 405 << ""
                          << "";
    QTest::newRow("delete") << "DELETE"
                            << "/CODE" << 405 << ""
                            << "";
    QTest::newRow("options") << "OPTIONS"
                             << "/CODE" << 405 << ""
                             << "";
}

void TestPhoneSetupServer::routes() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, contentType);
    QFETCH(QString, bodyHas);
    ScreenStandIn screen;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    const QString code = server->code();
    // CODE is replaced first. Codes have no upper-case letters, so the code put in cannot be
    // caught by the second replacement.
    path.replace("CODE", code).replace("UPPER", code.toUpper());
    const std::string target = path.toStdString();
    const int port = server->port();
    // The lambda runs on another thread and works on copies of the row's values and the port. The
    // row's method picks the client call, with OPTIONS as the one left over at the end.
    const Answer answer = ask([=] {
        auto c = client(port);
        httplib::Headers none;
        if (method == "GET")
            return toAnswer(c.Get(target.c_str()));
        if (method == "POST")
            return toAnswer(c.Post(target.c_str(), kFilledXtream, "application/json"));
        if (method == "PUT")
            return toAnswer(c.Put(target.c_str(), kFilledXtream, "application/json"));
        if (method == "HEAD")
            return toAnswer(c.Head(target.c_str()));
        if (method == "DELETE")
            return toAnswer(c.Delete(target.c_str()));
        return toAnswer(c.Options(target.c_str()));
    });
    QCOMPARE(answer.status, status);
    QCOMPARE(QString::fromStdString(answer.contentType), contentType);
    if (bodyHas.isEmpty())
        QCOMPARE(answer.body, std::string());
    else
        QVERIFY2(QString::fromStdString(answer.body).contains(bodyHas), answer.body.c_str());
    // Holds for every row, including the POST of a complete form to a wrong path: the path is
    // judged before the screen is asked.
    QVERIFY(screen.seen.isEmpty());
}

void TestPhoneSetupServer::post_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QVariantMap>("handed"); // what the screen is handed
    QTest::addColumn<bool>("checked");       // whether the screen was asked at all
    const QByteArray noServer = R"({"ok":false,"error":"Enter the server, username and password."})";
    const QByteArray ok = R"({"ok":true,"error":null})";
    // The general failure text, used where the body cannot be read at all; those rows expect 400
    // and no check.
    const QByteArray failure = R"({"ok":false,"error":"Something went wrong. Try again."})";

    QTest::newRow("empty object") << QByteArray("{}") << 200 << noServer << QVariantMap() << true;
    // Valid JSON that is not an object is treated as a form with no fields, not as a broken
    // request: status 200 and an empty map for the screen.
    QTest::newRow("array is no object") << QByteArray("[1,2]") << 200 << noServer << QVariantMap() << true;
    QTest::newRow("bare text is no object")
        << QByteArray(R"("hello")") << 200 << noServer << QVariantMap() << true;
    // Spaces and tabs are cut from both ends of a value, and a null arrives as empty text, not as
    // a missing field.
    QTest::newRow("m3u trimmed") << QByteArray(
                                        R"({"type":"m3u","m3u":"  http://p.example/list.m3u \t","epg":null})")
                                 << 200 << ok
                                 << mapOf(R"({"type":"m3u","m3u":"http://p.example/list.m3u","epg":""})")
                                 << true;
    // The screen is handed text for every field, so 12345 arrives as "12345" and 0.5 as "0.5".
    QTest::newRow("number becomes text")
        << QByteArray(R"({"type":"xtream","server":"http://p.example","username":12345,"password":0.5})")
        << 200 << ok
        << mapOf(R"({"type":"xtream","server":"http://p.example","username":"12345","password":"0.5"})")
        << true;
    // Members the form does not know are passed on as text too: true becomes "true", and a nested
    // object becomes its compact JSON.
    QTest::newRow("other members passed on")
        << QByteArray(R"({"type":"m3u","m3u":"http://p.example/a","extra":true,"nested":{"a":1}})") << 200
        << ok << mapOf(R"({"type":"m3u","m3u":"http://p.example/a","extra":"true","nested":"{\"a\":1}"})")
        << true;
    // In the raw string the escape reaches the server as six characters, and the JSON parser there
    // turns it into the letter a. The Persian name is trimmed like any other value.
    QTest::newRow("persian and escapes")
        << QString(R"({"type":"m3u","name":" تلویزیون ","m3u":"http://p.example/\u0061"})").toUtf8() << 200
        << ok << mapOf(R"({"type":"m3u","name":"تلویزیون","m3u":"http://p.example/a"})") << true;
    QTest::newRow("not json") << QByteArray("type=xtream&server=x") << 400 << failure << QVariantMap()
                              << false;
    QTest::newRow("cut json") << QByteArray(R"({"type":"m3u",)") << 400 << failure << QVariantMap() << false;
    // The bytes ff and fe cannot occur in UTF-8. The body is refused as a whole instead of being
    // read with replacement characters.
    QTest::newRow("malformed utf-8") << QByteArray("{\"name\":\"\xff\xfe\"}") << 400 << failure
                                     << QVariantMap() << false;
    // A sequence cut off by the end of the body is as malformed as one cut off inside it.
    QTest::newRow("utf-8 cut at the end")
        << QByteArray("{\"type\":\"m3u\",\"m3u\":\"http://p.example/a\"}\xe4") << 400 << failure
        << QVariantMap() << false;
    // Two bytes that would decode to a slash, which UTF-8 requires to be written as one. Longer
    // forms of a character are malformed, so this is refused like the other broken bytes.
    QTest::newRow("overlong utf-8 slash")
        << QByteArray("{\"name\":\"\xc0\xaf\"}") << 400 << failure << QVariantMap() << false;

    const QString head = R"({"type":"m3u","m3u":"http://p.example/x","name":")";
    const QString tail = R"("})";
    // The limit is inclusive: 49 units of head, 16333 letters and 2 units of tail make 16384,
    // which is accepted, while one more is refused below.
    const QString exact = withLength(head, tail, 16384, 'a');
    QVariantMap exactMap{{"type", "m3u"},
                         {"m3u", "http://p.example/x"},
                         {"name", QString(16384 - head.size() - tail.size(), 'a')}};
    QTest::newRow("16384 characters decoded") << exact.toUtf8() << 200 << ok << exactMap << true;
    // Two bytes for each Persian letter: 16384 characters are far more bytes.
    const QString wide = withLength(head, tail, 16384, QChar(0x06A9));
    QVariantMap wideMap = exactMap;
    wideMap["name"] = QString(16384 - head.size() - tail.size(), QChar(0x06A9));
    QTest::newRow("16384 wide characters decoded") << wide.toUtf8() << 200 << ok << wideMap << true;
    QTest::newRow("16385 characters refused")
        << withLength(head, tail, 16385, 'a').toUtf8() << 413 << QByteArray() << QVariantMap() << false;
    // A character outside the basic plane counts twice, as the page's own text does.
    const QString emoji = QString::fromUcs4(U"\U0001F4FA");
    // 16332 letters, two units for the emoji and 51 for head and tail make 16385. Counted as whole
    // characters it would be 16384 and pass, so this row fixes which count the server uses.
    const QString pairs = head + QString(16385 - head.size() - tail.size() - 2, 'a') + emoji + tail;
    QTest::newRow("16385 units with a wide pair refused")
        << pairs.toUtf8() << 413 << QByteArray() << QVariantMap() << false;
}

void TestPhoneSetupServer::post() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QVariantMap, handed);
    QFETCH(bool, checked);
    ScreenStandIn screen;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    const Answer answer = postJson(server->port(), "/" + server->code().toStdString(), body.toStdString());
    QCOMPARE(answer.status, status);
    QCOMPARE(QByteArray::fromStdString(answer.body), reply);
    // A refusal for size has an empty body and then no content type either; the other replies are
    // JSON.
    QCOMPARE(QString::fromStdString(answer.contentType),
             reply.isEmpty() ? QString() : QStringLiteral("application/json; charset=utf-8"));
    // The count is compared before the contents, since first() needs an element. It also shows
    // that one request leads to at most one check.
    QCOMPARE(screen.seen.size(), checked ? 1 : 0);
    if (checked)
        QCOMPARE(screen.seen.first(), handed);
}

void TestPhoneSetupServer::oversizedBodiesAreRefusedUnread_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("statusLine");
    // A declared length no allowed body reaches: the body is passed over, never kept.
    QTest::newRow("declared length too large")
        << QByteArray("POST /CODE HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                      "Content-Length: 2000000\r\n\r\n") +
               QByteArray(2000000, ' ')
        << QByteArray("HTTP/1.1 413");
    // Chunked bodies carry no length up front: counted as they arrive.
    QByteArray chunked("POST /CODE HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Each chunk announces its size in hexadecimal: 400 is 1024 bytes, so twenty of them make
    // 20480, past the limit although no single chunk is.
    for (int i = 0; i < 20; ++i)
        chunked += "400\r\n" + QByteArray(0x400, ' ') + "\r\n";
    chunked += "0\r\n\r\n";
    QTest::newRow("chunked past the limit") << chunked << QByteArray("HTTP/1.1 413");
    // Without a length the end of the body would be the end of the connection, but rawExchange()
    // keeps its side open. The server has to answer from the 20000 bytes that have arrived.
    QTest::newRow("no length, body until close")
        << QByteArray("POST /CODE HTTP/1.1\r\nHost: x\r\n\r\n") + QByteArray(20000, ' ')
        << QByteArray("HTTP/1.1 413");
    // The counterpart that must pass: a chunked body of two bytes, an empty object, reaches the
    // screen and gets 200. It shows that chunked bodies are not refused as such.
    QTest::newRow("chunked within the limit")
        << QByteArray(
               "POST /CODE HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n")
        << QByteArray("HTTP/1.1 200");
}

void TestPhoneSetupServer::oversizedBodiesAreRefusedUnread() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, statusLine);
    ScreenStandIn screen;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    request.replace("/CODE", "/" + server->code().toUtf8());
    const int port = server->port();
    const std::string bytes = request.toStdString();
    // The status 0 just means that the exchange was carried out. The real HTTP status is in the
    // raw text, which is why the check below looks at how the body starts.
    const Answer answer = ask([=] { return Answer{0, rawExchange(port, bytes), {}}; });
    QVERIFY2(QByteArray::fromStdString(answer.body).startsWith(statusLine),
             answer.body.substr(0, 200).c_str());
    QCOMPARE(screen.seen.size(), statusLine.endsWith("200") ? 1 : 0);
}

// A length no allowed body reaches is refused as soon as it is announced, while the
// client is still sending: the server does not wait for the body it would never keep.
void TestPhoneSetupServer::declaredLengthBeyondAnyBodyIsRefusedAtOnce() {
    ScreenStandIn screen;
    auto server = makeServer(screen);
    // Quiet clients are waited for far longer than the client below waits for its answer.
    server->setReadLimits(std::chrono::minutes(2), std::chrono::minutes(4));
    // With the limits above in minutes, a server that waited for the body would outlast the
    // client's ten-second receive time-out, and the test would see no answer.
    QVERIFY(runSync(server->start()));
    const int port = server->port();
    // Announces almost a terabyte but sends eight bytes of body and then nothing more, with the
    // connection kept open.
    const std::string head = "POST /" + server->code().toStdString() +
                             " HTTP/1.1\r\nHost: tv\r\nContent-Type: application/json\r\n"
                             "Content-Length: 999999999999\r\n\r\n{\"type\":";
    const Answer answer = ask([=] {
        const int fd = connectTo(port);
        sendAll(fd, head);
        const std::optional<std::string> got = answerUntilClosed(fd);
        ::close(fd);
        // No close within the time-out leaves the status at -1, which the first check below
        // reports as a missing answer; a close gives 0 and the text received.
        return got ? Answer{0, *got, {}} : Answer{};
    });
    QVERIFY2(answer.status == 0, "no answer while the client was still sending its body");
    QVERIFY2(answer.body.starts_with("HTTP/1.1 413"), answer.body.substr(0, 200).c_str());
    QVERIFY(screen.seen.isEmpty());
}

void TestPhoneSetupServer::ambiguousLengthsAreRefused_data() {
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("statusLine");
    // The body sent is {"type":"m3u","m3u":"http://p.example/a"}: 41 bytes.
    QTest::newRow("one length") << QByteArray("Content-Length: 41\r\n") << QByteArray("HTTP/1.1 200");
    // Refused even though both lengths agree: the repetition itself is enough, not just a
    // contradiction.
    QTest::newRow("the same length twice")
        << QByteArray("Content-Length: 41\r\nContent-Length: 41\r\n") << QByteArray("HTTP/1.1 400");
    // Header names are compared without regard to case, so the second spelling counts as the same
    // header with another value.
    QTest::newRow("two lengths") << QByteArray("Content-Length: 41\r\nContent-length: 4\r\n")
                                 << QByteArray("HTTP/1.1 400");
    QTest::newRow("a list of lengths")
        << QByteArray("Content-Length: 41, 41\r\n") << QByteArray("HTTP/1.1 400");
    // A length has to consist of digits alone; a number parser that accepts a sign would read this
    // as 41.
    QTest::newRow("a signed length") << QByteArray("Content-Length: +41\r\n") << QByteArray("HTTP/1.1 400");
    // Either header would do by itself, but together they give two ways to find the end of the
    // body. The body sent is plain text and not chunked, so the headers decide the outcome.
    QTest::newRow("a length and chunks")
        << QByteArray("Content-Length: 41\r\nTransfer-Encoding: chunked\r\n") << QByteArray("HTTP/1.1 400");
}

// Two readings of where a body ends let a proxy and the server disagree on what the
// next request is (request smuggling).
void TestPhoneSetupServer::ambiguousLengthsAreRefused() {
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, statusLine);
    ScreenStandIn screen;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    // Only the header lines differ between rows; the 41-byte body stays the same, so a change in
    // the answer comes from the headers.
    const QByteArray request = "POST /" + server->code().toUtf8() + " HTTP/1.1\r\nHost: tv\r\n" + headers +
                               "\r\n" + R"({"type":"m3u","m3u":"http://p.example/a"})";
    const int port = server->port();
    const std::string bytes = request.toStdString();
    const Answer answer = ask([=] { return Answer{0, rawExchange(port, bytes), {}}; });
    QVERIFY2(QByteArray::fromStdString(answer.body).startsWith(statusLine),
             answer.body.substr(0, 200).c_str());
    // These refusals carry the general failure text as JSON, unlike a 413, whose body is empty.
    if (statusLine.endsWith("400"))
        QVERIFY2(answer.body.ends_with(R"({"ok":false,"error":"Something went wrong. Try again."})"),
                 answer.body.c_str());
    QCOMPARE(screen.seen.size(), statusLine.endsWith("200") ? 1 : 0);
}

// Eight clients that each send a byte now and then, never quiet for long, hold every
// worker; each may take only so long for its whole request, and then a phone gets in.
// Each asks to be told to go on before its body ("Expect: 100-continue"), so the test
// knows that a worker has taken it.
void TestPhoneSetupServer::slowClientsLoseTheirWorkersAtTheDeadline() {
    ManualClock time; // the server's deadlines are read on it
    ScreenStandIn screen;
    auto server = makeServer(screen);
    // The clock stands still until the test advances it, so the deadlines pass when the test says
    // so and not after real waiting. It is declared before the server and thus outlives it.
    server->setClock(time);
    const auto total = std::chrono::seconds(10);
    // The quiet limit is far above the total. The clock moves 14 seconds in all, past the
    // 10-second total but nowhere near two minutes, so the total deadline is what ends these
    // clients.
    server->setReadLimits(std::chrono::minutes(2), total);
    QVERIFY(runSync(server->start()));
    const int port = server->port();
    const std::string path = "/" + server->code().toStdString();

    std::vector<int> slow;
    for (int i = 0; i < 8; ++i) {
        const int fd = connectTo(port);
        QVERIFY(fd >= 0);
        sendAll(fd, "POST " + path +
                        " HTTP/1.1\r\nHost: tv\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n"
                        "Content-Length: 41\r\n\r\n");
        // Read one byte at a time up to the blank line, so nothing beyond the interim reply is
        // taken from the socket. The final answer is then left whole for answerUntilClosed(). A
        // failed read also ends the loop and is caught by the check below.
        std::string interim;
        char c;
        while (!interim.ends_with("\r\n\r\n") && ::recv(fd, &c, 1, 0) == 1)
            interim += c;
        QVERIFY2(interim.starts_with("HTTP/1.1 100"), interim.c_str());
        // Four of the 41 announced bytes. The two sent later make six, so the body stays
        // incomplete and the server cannot finish any of these requests in the normal way.
        sendAll(fd, "{\"ty");
        slow.push_back(fd);
    }
    // Sent after all eight interim replies have been read, so the phone finds every worker taken
    // and has to wait for one.
    auto phone = postLater(port, path, kFilledXtream);
    // Within their time, more bytes keep them going.
    time.advance(std::chrono::milliseconds(4000));
    // At 4 seconds of the 10 this byte is accepted and the request stays open.
    for (const int fd : slow)
        sendAll(fd, "p");
    // Past their time, their next byte finds the request given up.
    time.advance(total);
    for (const int fd : slow)
        sendAll(fd, "e");
    QVERIFY(waitReady(phone));
    QCOMPARE(phone.get().body, std::string(R"({"ok":true,"error":null})"));
    for (const int fd : slow) {
        // The blocking read goes through ask(), which keeps this thread's events running. Having
        // been read past the interim reply, the connection should now give the final 400 and then
        // close.
        const auto closed = ask([fd] {
            const std::optional<std::string> got = answerUntilClosed(fd);
            return got ? Answer{0, *got, {}} : Answer{};
        });
        QVERIFY2(closed.status == 0, "a slow client still holds its connection after its deadline");
        QVERIFY2(closed.body.starts_with("HTTP/1.1 400"), closed.body.c_str());
        ::close(fd);
    }
    // The phone's form is the one that reached the screen; the eight unfinished requests led to no
    // check.
    QCOMPARE(screen.seen.size(), 1);
}

// Pairs the id of each input in the page with the controller's field number. The enumerators are
// cast because the column holds plain integers.
void TestPhoneSetupServer::labelsAreTheTvs_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("field");
    QTest::newRow("name") << "name" << int(LoginController::NameField);
    QTest::newRow("server") << "server" << int(LoginController::ServerField);
    QTest::newRow("username") << "username" << int(LoginController::UsernameField);
    QTest::newRow("password") << "password" << int(LoginController::PasswordField);
    QTest::newRow("guide") << "epg" << int(LoginController::EpgField);
}

// The phone's form names each field as the TV's add-account screen does.
void TestPhoneSetupServer::labelsAreTheTvs() {
    QFETCH(QString, input);
    QFETCH(int, field);
    // The page is taken directly from its function, so this test needs no server and no network.
    const QString page = QString::fromUtf8(phoneSetupPage());
    // Matches the markup character by character, so another attribute or a space in the label tag
    // would fail the test too. The label is escaped because the page holds it as HTML, where an
    // ampersand, for instance, is written as an entity.
    const QString label =
        "<label for=\"" + input + "\">" + LoginController::label(field).toHtmlEscaped() + "</label>";
    QVERIFY2(page.contains(label), qPrintable(label));
}

void TestPhoneSetupServer::failedCheckAnswersFailure() {
    ScreenStandIn screen;
    screen.fail = true;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    const Answer answer = postJson(server->port(), "/" + server->code().toStdString(), kFilledXtream);
    // An exception from the check becomes the general failure. The exception's own text, "the
    // check broke", does not reach the phone.
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.body, std::string(R"({"ok":false,"error":"Something went wrong. Try again."})"));
    // The server goes on: the next phone is checked again.
    screen.fail = false;
    screen.refusal = "Your account has expired.";
    const Answer next = postJson(server->port(), "/" + server->code().toStdString(), kFilledXtream);
    // A refused account is a normal answer with status 200 and the reason in "error"; 400 is kept
    // for checks that gave no answer.
    QCOMPARE(next.status, 200);
    QCOMPARE(next.body, std::string(R"({"ok":false,"error":"Your account has expired."})"));
}

void TestPhoneSetupServer::secondPhoneWhileCheckingIsTold() {
    ScreenStandIn screen;
    CheckGate gate;
    screen.gate = &gate;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    const std::string path = "/" + server->code().toStdString();
    auto first = postLater(server->port(), path, kFilledXtream);
    // Waits until the first form is held at the gate. Without this the second phone could arrive
    // first and be the one that is checked.
    QVERIFY(QTest::qWaitFor([&] { return screen.seen.size() == 1; }, 15000));
    // The page still loads while a check runs.
    const int port = server->port();
    QCOMPARE(ask([=] {
                 auto c = client(port);
                 return toAnswer(c.Get(path.c_str()));
             }).status,
             200);
    const Answer second = postJson(server->port(), path, kFilledXtream);
    QCOMPARE(second.status, 200);
    QCOMPARE(second.body,
             std::string(R"({"ok":false,"error":"The TV is already checking an account. Wait a moment."})"));
    // Still one: the second phone was answered by the server itself, without asking the screen.
    QCOMPARE(screen.seen.size(), 1);
    // A bound of 0 looks at the future without waiting, and shows that the first phone has had no
    // answer while the gate is closed.
    QVERIFY(!waitReady(first, 0));
    gate.open();
    // Opening the gate resumes the check on this thread; waitReady() then keeps events flowing
    // until the worker has sent the reply.
    QVERIFY(waitReady(first));
    const Answer firstAnswer = first.get();
    QCOMPARE(firstAnswer.status, 200);
    QCOMPARE(firstAnswer.body, std::string(R"({"ok":true,"error":null})"));
    // Once the check is over, the next phone is checked.
    QCOMPARE(postJson(server->port(), path, kFilledXtream).body, std::string(R"({"ok":true,"error":null})"));
    QCOMPARE(screen.seen.size(), 2);
}

void TestPhoneSetupServer::checkThatNeverAnswersTimesOut() {
    ScreenStandIn screen;
    CheckGate gate;
    screen.gate = &gate;
    auto server = makeServer(screen);
    // Limits how long a phone waits for the check, not the check itself, which stays held at the
    // gate after the phone has its answer.
    server->setCheckTimeout(std::chrono::milliseconds(300));
    QVERIFY(runSync(server->start()));
    const std::string path = "/" + server->code().toStdString();
    const Answer answer = postJson(server->port(), path, kFilledXtream);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.body, std::string(R"({"ok":false,"error":"Something went wrong. Try again."})"));
    // The TV is still checking that account: another phone is told so.
    QCOMPARE(postJson(server->port(), path, kFilledXtream).body,
             std::string(R"({"ok":false,"error":"The TV is already checking an account. Wait a moment."})"));
    gate.open(); // the check ends here, on this thread
    QCOMPARE(postJson(server->port(), path, kFilledXtream).body, std::string(R"({"ok":true,"error":null})"));
    // The first and the last form. The one in between was turned away before it reached the
    // screen, so the time-out did not let a second check start beside the first.
    QCOMPARE(screen.seen.size(), 2);
}

void TestPhoneSetupServer::stopFreesPortAndFinishesInFlight() {
    ScreenStandIn screen;
    CheckGate gate;
    screen.gate = &gate;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    const int port = server->port();
    const std::string path = "/" + server->code().toStdString();
    auto inFlight = postLater(port, path, kFilledXtream);
    QVERIFY(QTest::qWaitFor([&] { return screen.seen.size() == 1; }, 15000));

    bool stopped = false;
    // The server and the flag are passed as parameters, which are copied into the coroutine's
    // frame. Captures would live in the lambda object and could be gone by the time the coroutine
    // resumes.
    auto stopping = [](PhoneSetupServer* s, bool* done) -> QCoro::Task<void> {
        co_await s->stop();
        *done = true;
    };
    // QCoro tasks start running when called, so stop() has already begun here and has gone as far
    // as its first wait. The flag stays false until stop() is complete.
    auto task = stopping(server.get(), &stopped);
    // Address and port are given up at once, even though a phone is still waiting for its answer.
    QCOMPARE(server->url(), std::nullopt);
    QCOMPARE(server->port(), 0);
    // No new connections while the accepted one is still being checked.
    QCOMPARE(ask([=] {
                 auto c = client(port);
                 return toAnswer(c.Get(path.c_str()));
             }).status,
             -1);
    // stop() is not complete while the accepted phone is unanswered, which is what makes its end a
    // sign that the requests in flight are done.
    QVERIFY(!stopped);
    gate.open();
    QVERIFY(waitReady(inFlight));
    QCOMPARE(inFlight.get().body, std::string(R"({"ok":true,"error":null})"));
    QVERIFY(QTest::qWaitFor([&] { return stopped; }, 15000));
    // The port is free again.
    QTcpServer again;
    // Listening on the very port the server had shows that its socket was really closed and not
    // just reported as gone. The number comes from the copy taken before the stop, since port() is
    // 0 by now.
    QVERIFY2(again.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port)),
             qPrintable(again.errorString()));
    // Stopping again is harmless.
    runSync(server->stop());
}

void TestPhoneSetupServer::destroyingAnswersWaitingPhone() {
    ScreenStandIn screen;
    CheckGate gate;
    screen.gate = &gate;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    const int port = server->port();
    auto waiting = postLater(port, "/" + server->code().toStdString(), kFilledXtream);
    QVERIFY(QTest::qWaitFor([&] { return screen.seen.size() == 1; }, 15000));
    // Destroying a server that was not stopped first answers the phone with a failure at once,
    // though its check is still held. The next test shows the other order, in which the phone
    // hears the real result.
    server.reset(); // the screen closed: nobody will answer this phone
    QVERIFY(waitReady(waiting));
    QCOMPARE(waiting.get().status, 400);
    QTcpServer again;
    QVERIFY(again.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port)));
    // The held check still refers to `screen` and `gate`, which belong to this test. Opening the
    // gate here lets it finish while both exist.
    gate.open(); // the detached check ends without a server to tell
    QCoreApplication::processEvents();
}

void TestPhoneSetupServer::stoppedThenDestroyedStillAnswersCheck() {
    // The screen stops its server without waiting and lets it go at once; the phone
    // whose account is being checked still hears how the check ended.
    ScreenStandIn screen;
    CheckGate gate;
    screen.gate = &gate;
    screen.refusal = "The TV screen was closed. Open it again on the TV.";
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    auto waiting = postLater(server->port(), "/" + server->code().toStdString(), kFilledXtream);
    QVERIFY(QTest::qWaitFor([&] { return screen.seen.size() == 1; }, 15000));
    // Not awaited, but the call already runs up to its first wait, so the server is stopping when
    // it is destroyed on the next line. That is the difference from the test above.
    [[maybe_unused]] auto stopping = server->stop();
    server.reset();
    // The phone is still waiting: after stop(), destroying the server does not cut its request off
    // with a failure.
    QVERIFY(!waitReady(waiting, 0));
    gate.open();
    QVERIFY(waitReady(waiting));
    const Answer answer = waiting.get();
    // The check's own answer with status 200, not the general failure, although the server object
    // was gone before the check ended.
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body,
             std::string(R"({"ok":false,"error":"The TV screen was closed. Open it again on the TV."})"));
}

void TestPhoneSetupServer::takenPortFallsBack() {
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::AnyIPv4, 0));
    ScreenStandIn screen;
    auto server = makeServer(screen);
    // Replaces the 0 that makeServer() sets, so the server first tries a port known to be in use
    // and has to fall back to another.
    server->setPreferredPort(taken.serverPort());
    const auto url = runSync(server->start());
    QVERIFY(url);
    QVERIFY(server->port() > 0);
    QVERIFY(server->port() != taken.serverPort());
    // The URL carries the address of eth0 from homeNetwork(), the one a phone could reach, and not
    // the loopback address the test's own clients use.
    QCOMPARE(*url, QStringLiteral("http://192.168.1.20:%1/%2").arg(server->port()).arg(server->code()));
    // A second server cannot share the first one's port either.
    ScreenStandIn other;
    auto second = makeServer(other);
    second->setPreferredPort(server->port());
    QVERIFY(runSync(second->start()));
    QVERIFY(second->port() != server->port());
    // Sent to the first server while both run; the counts of 1 and 0 below show that the two ports
    // lead to separate servers.
    const Answer answer = postJson(server->port(), "/" + server->code().toStdString(), kFilledXtream);
    QCOMPARE(answer.status, 200);
    QCOMPARE(screen.seen.size(), 1);
    QCOMPARE(other.seen.size(), 0);
}

void TestPhoneSetupServer::noNetworkStartsNothing() {
    ScreenStandIn screen;
    auto server = makeServer(screen);
    // Replaces the home network from makeServer() with loopback alone, in both IP versions, so
    // there is no address a phone could use.
    server->setInterfaceSource([] {
        return QList<NetworkInterfaceAddresses>{
            {"lo", "lo", {QHostAddress("127.0.0.1"), QHostAddress("::1")}}};
    });
    // Having no address is an ordinary result without a value, not an exception, and leaves URL
    // and port as they are before any start.
    QCOMPARE(runSync(server->start()), std::nullopt);
    QCOMPARE(server->url(), std::nullopt);
    QCOMPARE(server->port(), 0);
    // Stopping a server that did not start has to complete as well; runSync() would otherwise not
    // come back normally.
    runSync(server->stop());
}

void TestPhoneSetupServer::codesAreRandomAndWellFormed() {
    // The alphabet has 24 letters and 8 digits: l, o, 0 and 1 are left out. The anchors make the
    // check cover the whole code, so a ninth character would fail.
    const QRegularExpression shape("^[abcdefghijkmnpqrstuvwxyz23456789]{8}$");
    QSet<QString> codes;
    QSet<QChar> used;
    for (int i = 0; i < 2000; ++i) {
        const QString code = PhoneSetupServer::randomCode();
        QVERIFY2(shape.match(code).hasMatch(), qPrintable(code));
        codes.insert(code);
        for (QChar c : code)
            used.insert(c);
    }
    // Eight characters from 32 give 2^40 codes. Among 2000 even draws a repeat has a chance of
    // about two in a million, so a failure here points to the generator and not to bad luck.
    QCOMPARE(codes.size(), 2000);
    // The 2000 codes hold 16000 characters, about 500 for each of the 32, so a character that is
    // missing was in practice not drawable.
    QCOMPARE(used.size(), 32); // every character of the alphabet is drawn
    ScreenStandIn screen;
    auto first = makeServer(screen);
    auto second = makeServer(screen);
    const auto a = runSync(first->start());
    const auto b = runSync(second->start());
    QVERIFY(a && b);
    // Both servers are running at this point, each with a code of its own, so the link for one
    // does not open the other.
    QVERIFY(first->code() != second->code());
    QCOMPARE(first->code(), first->code());
    // The URL returned by start() ends in the same code that code() reports, which the other tests
    // rely on when they build paths from it.
    QVERIFY(a->endsWith("/" + first->code()));
}

QTEST_GUILESS_MAIN(TestPhoneSetupServer)
#include "test_phone_setup_server.moc"
