// The served page in a real browser (Debian's headless chromium, driven through
// chromedriver): it loads, switches tabs, sends what was typed and shows the TV's
// answers, and tells the phone when the TV cannot be reached.

#include "phone_fixture.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace kivo;
using namespace kivo::test;

namespace {

// The WebDriver standard's fixed key for an element reference in a reply. element() reads the id
// under it, and click() and type() put that id into their request paths.
const QString kElementKey = QStringLiteral("element-6066-11e4-a52e-4f735466cecf");

// Waits for the page's message to be coloured (the answer has arrived), and hands
// back its class, its text and whether the send button is disabled.
const QString kAwaitMessage = QStringLiteral(R"JS(
var done = arguments[arguments.length - 1];
var message = document.getElementById("message");
function report() {
  if (!message.className) return false;
  done([message.className, message.textContent, document.getElementById("send").disabled]);
  return true;
}
if (!report()) new MutationObserver(report).observe(message, {attributes: true, childList: true, subtree: true});
)JS");

// A WebDriver client on chromedriver. Each call runs this thread's event loop until
// the answer comes, so the server's account checks (on this thread) go on meanwhile.
class Browser {
public:
    // Must succeed before any other member is used, because call() builds its URLs from the port
    // and session set here. On failure it returns false and writes the reason to `why`; on success
    // `why` is left alone.
    bool open(QString* why) {
        const QString driver = QStandardPaths::findExecutable("chromedriver");
        const QString chromium = QStandardPaths::findExecutable("chromium");
        if (driver.isEmpty() || chromium.isEmpty()) {
            *why = "chromium and chromedriver are needed (Debian packages chromium and chromium-driver, "
                   "installed by ./kivo test)";
            return false;
        }
        // Listening on port 0 makes the system pick a free port. The number is read before
        // close(), since a closed server reports 0, and the probe is closed before chromedriver
        // starts so that the driver can bind the same port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        _port = probe.serverPort();
        probe.close();
        // Standard error joins standard output, so the loop below finds the ready message on
        // either channel and a failed start is reported with the driver's error text.
        _driver.setProcessChannelMode(QProcess::MergedChannels);
        _driver.start(driver, {QStringLiteral("--port=%1").arg(_port), "--allowed-ips=127.0.0.1"});
        // It says so once it listens.
        QByteArray said;
        // The message can arrive in pieces, so the output is gathered until it contains the
        // phrase. The 20 seconds bound each wait for more output, not the whole start; a driver
        // that exits early also ends the wait.
        while (!said.contains("started successfully")) {
            if (!_driver.waitForReadyRead(20000)) {
                *why = "chromedriver did not start: " + QString::fromUtf8(said);
                return false;
            }
            said += _driver.readAll();
        }
        const QJsonObject options{
            {"binary", chromium},
            {"args", QJsonArray{"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                                "--no-first-run", "--user-data-dir=" + _profile.path()}}};
        const QJsonObject capabilities{{"alwaysMatch", QJsonObject{{"goog:chromeOptions", options}}}};
        // The path "/session" is the one case where call() leaves out the session id, which is
        // still empty here. A failed request gives a value without "sessionId", so an empty id
        // means that no browser was opened.
        const QJsonValue session = call("POST", "/session", QJsonObject{{"capabilities", capabilities}});
        _session = session["sessionId"].toString();
        if (_session.isEmpty()) {
            *why = "no browser session: " + QString::fromUtf8(QJsonDocument(session.toObject()).toJson());
            return false;
        }
        // The driver gives up on a script or page load after 20 seconds, well before the 60-second
        // transfer time-out in call(). A page that shows no answer therefore comes back as a
        // driver error instead of a request that was cut off.
        call("POST", "/timeouts", QJsonObject{{"script", 20000}, {"pageLoad", 20000}});
        return true;
    }

    // The session is ended while the driver still runs, because the driver is what carries out the
    // request. Waiting for the driver to exit comes before the members are destroyed, since
    // _profile then deletes the directory the browser was using.
    ~Browser() {
        if (!_session.isEmpty())
            call("DELETE", "");
        _driver.terminate();
        _driver.waitForFinished(10000);
    }

    void go(const QString& url) { call("POST", "/url", QJsonObject{{"url", url}}); }
    // When nothing matches the selector, the reply is an error object without the key, so this
    // returns an empty string and call() logs the driver's message.
    QString element(const QString& css) {
        const QJsonObject found =
            call("POST", "/element", QJsonObject{{"using", "css selector"}, {"value", css}}).toObject();
        return found.value(kElementKey).toString();
    }
    void click(const QString& css) { call("POST", "/element/" + element(css) + "/click", QJsonObject{}); }
    void type(const QString& css, const QString& text) {
        call("POST", "/element/" + element(css) + "/value", QJsonObject{{"text", text}});
    }
    // The script is run as a function body, so it needs its own `return` to hand a value back;
    // without one the result is null.
    QJsonValue run(const QString& script) {
        return call("POST", "/execute/sync", QJsonObject{{"script", script}, {"args", QJsonArray()}});
    }
    // Clicks the send button and waits for the page to show the answer.
    QJsonArray sendAndRead() {
        click("#send");
        return readAnswer();
    }
    // Gives the class, the text and the button's disabled state, in that order. The request stays
    // open until the page script calls `done`. If the script times out, the value is an error
    // object and toArray() gives an empty array, so the caller's comparisons fail on empty values.
    QJsonArray readAnswer() {
        return call("POST", "/execute/async", QJsonObject{{"script", kAwaitMessage}, {"args", QJsonArray()}})
            .toArray();
    }

private:
    // Sends one command and returns the reply's "value". For a session id of s, the path "/url"
    // goes to /session/s/url, and the destructor's empty path names the session itself.
    QJsonValue call(const QByteArray& method, const QString& path, const QJsonObject& body = {}) {
        QString url = QStringLiteral("http://127.0.0.1:%1/session").arg(_port);
        if (path != "/session")
            url += "/" + _session + path;
        QNetworkRequest request{QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setTransferTimeout(60000);
        // DELETE goes out without a body. The other commands carry a JSON object even when it has
        // no members, as WebDriver expects of a POST.
        QNetworkReply* reply =
            method == "DELETE" ? _network.deleteResource(request)
                               : _network.sendCustomRequest(request, method, QJsonDocument(body).toJson());
        QEventLoop loop;
        // The signal is connected before the finished check, and the loop is entered only for a
        // reply still under way: a loop started after `finished` had been emitted would have
        // nothing to end it.
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        // A reply that is empty or not JSON, as after a lost connection, becomes an undefined
        // value here, which the callers convert to empty strings, objects or arrays.
        const QJsonValue value = QJsonDocument::fromJson(reply->readAll()).object().value("value");
        reply->deleteLater();
        // A WebDriver error is logged and still returned, not turned into a test failure. The test
        // fails at its next comparison, with this warning as the explanation.
        if (value.isObject() && value.toObject().contains("error"))
            qWarning().noquote() << method << path << value["error"].toString()
                                 << value["message"].toString().left(300);
        return value;
    }

    QProcess _driver;
    // A new directory for each Browser, so no cookies, cache or form history carry over from one
    // test to the next.
    QTemporaryDir _profile;
    QNetworkAccessManager _network;
    quint16 _port = 0;
    // Empty until open() has a session; the destructor uses that to tell whether there is one to
    // end.
    QString _session;
};

} // namespace

class TestPhonePageBrowser : public QObject {
    Q_OBJECT

private slots:
    void pageSendsFormAndShowsAnswers();
    void portalTabSendsAddressAndMac();
    void pageTellsWhenTheTvCannotBeReached_data();
    void pageTellsWhenTheTvCannotBeReached();
};

// Walks one browser through three sends, so screen.seen grows from 1 to 3 and each index below
// belongs to one send: missing link, accepted playlist, refused account.
void TestPhonePageBrowser::pageSendsFormAndShowsAnswers() {
    ScreenStandIn screen;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    Browser browser;
    QString why;
    QVERIFY2(browser.open(&why), qPrintable(why));
    const QString page = QStringLiteral("http://127.0.0.1:%1/%2").arg(server->port()).arg(server->code());
    browser.go(page);
    QCOMPARE(browser.run("return document.title;").toString(), QStringLiteral("Kivo Player · Add account"));
    // The direction is read from the computed style, which shows that the style was applied to the
    // Persian text and not merely that the markup is there.
    QCOMPARE(browser.run("return getComputedStyle(document.querySelector('.fa')).direction;").toString(),
             QStringLiteral("rtl"));
    // An element inside a hidden tab has no offsetParent, so the filter keeps the inputs on show
    // and joins their ids in the order listed here.
    const QString visible =
        "return ['server','username','password','m3u','epg'].filter("
        "function (n) { return document.getElementById(n).offsetParent !== null; }).join(',');";
    QCOMPARE(browser.run(visible).toString(), QStringLiteral("server,username,password"));

    // Typed on the first tab, then switched: the hidden tab's inputs go along.
    browser.type("#server", "http://p.example:8080");
    browser.click("#tab-m3u");
    QCOMPARE(browser.run(visible).toString(), QStringLiteral("m3u,epg"));
    QCOMPARE(browser.run("return document.querySelector('.tab.active').id;").toString(),
             QStringLiteral("tab-m3u"));
    browser.type("#name", "  Living room ");

    // Nothing in the playlist box: the TV's message, in red, and the button is back.
    QJsonArray shown = browser.sendAndRead();
    QCOMPARE(shown.at(0).toString(), QStringLiteral("fail"));
    QCOMPARE(shown.at(1).toString(), QStringLiteral("Enter the playlist link."));
    QCOMPARE(shown.at(2).toBool(), false);
    QCOMPARE(browser.run("return getComputedStyle(document.getElementById('message')).color;").toString(),
             QStringLiteral("rgb(255, 138, 138)"));
    QCOMPARE(screen.seen.size(), 1);
    QCOMPARE(screen.seen[0].value("type").toString(), QStringLiteral("m3u"));
    QCOMPARE(screen.seen[0].value("name").toString(), QStringLiteral("Living room"));
    QCOMPARE(screen.seen[0].value("server").toString(), QStringLiteral("http://p.example:8080"));
    // QVariantMap sorts its keys, hence the alphabetical order. The fields left empty are sent
    // too, while the portal tab's two inputs are not among them.
    QCOMPARE(screen.seen[0].keys(),
             QStringList({"epg", "m3u", "name", "password", "server", "type", "username"}));

    // Filled in: success in green, and the button stays disabled.
    browser.type("#m3u", "http://p.example/list.m3u");
    shown = browser.sendAndRead();
    QCOMPARE(shown.at(0).toString(), QStringLiteral("ok"));
    QCOMPARE(shown.at(1).toString(),
             QStringLiteral("Done! The account was added on the TV. انجام شد! حساب روی تلویزیون اضافه شد."));
    QCOMPARE(shown.at(2).toBool(), true);
    QCOMPARE(browser.run("return getComputedStyle(document.getElementById('message')).color;").toString(),
             QStringLiteral("rgb(126, 226, 168)"));
    QCOMPARE(screen.seen.size(), 2);
    QCOMPARE(screen.seen[1].value("m3u").toString(), QStringLiteral("http://p.example/list.m3u"));

    // Back on the first tab with a refused account: the provider's words.
    browser.go(page);
    screen.refusal = "Your IPTV account has expired.";
    browser.type("#server", "http://p.example:8080");
    browser.type("#username", "kivo");
    // The Enter key already sends the form, so the answer is read with readAnswer(); sendAndRead()
    // would click the button as well.
    browser.type("#password", QStringLiteral("secret") + QChar(0xE007)); // Enter in a field sends the form
    shown = browser.readAnswer();
    QCOMPARE(shown.at(0).toString(), QStringLiteral("fail"));
    QCOMPARE(shown.at(1).toString(), QStringLiteral("Your IPTV account has expired."));
    QCOMPARE(shown.at(2).toBool(), false);
    QCOMPARE(screen.seen.size(), 3);
    QCOMPARE(screen.seen[2].value("type").toString(), QStringLiteral("xtream"));
    QCOMPARE(screen.seen[2].value("password").toString(), QStringLiteral("secret"));
}

void TestPhonePageBrowser::portalTabSendsAddressAndMac() {
    ScreenStandIn screen;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    Browser browser;
    QString why;
    QVERIFY2(browser.open(&why), qPrintable(why));
    browser.go(QStringLiteral("http://127.0.0.1:%1/%2").arg(server->port()).arg(server->code()));
    browser.type("#server", "http://p.example:8080");
    browser.click("#tab-portal");
    const QString visible =
        "return ['server','m3u','portal','mac'].filter("
        "function (n) { return document.getElementById(n).offsetParent !== null; }).join(',');";
    QCOMPARE(browser.run(visible).toString(), QStringLiteral("portal,mac"));
    // The MAC starts with the maker's part portals hand out; the user types the rest.
    QCOMPARE(browser.run("return document.getElementById('mac').value;").toString(),
             QStringLiteral("00:1A:79:"));
    browser.type("#portal", "http://p.example/stalker_portal/c/");
    browser.type("#mac", "12:AB:CD");
    screen.refusal = "This portal does not know the MAC address 00:1A:79:12:AB:CD.";
    const QJsonArray shown = browser.sendAndRead();
    QCOMPARE(shown.at(0).toString(), QStringLiteral("fail"));
    QCOMPARE(shown.at(1).toString(),
             QStringLiteral("This portal does not know the MAC address 00:1A:79:12:AB:CD."));
    QCOMPARE(screen.seen.size(), 1);
    QCOMPARE(screen.seen[0].value("type").toString(), QStringLiteral("portal"));
    QCOMPARE(screen.seen[0].value("portal").toString(), QStringLiteral("http://p.example/stalker_portal/c/"));
    QCOMPARE(screen.seen[0].value("mac").toString(), QStringLiteral("00:1A:79:12:AB:CD"));
    // The Xtream tab's texts travel along, as from the other tabs.
    QCOMPARE(screen.seen[0].value("server").toString(), QStringLiteral("http://p.example:8080"));
}

// Two ways for a send to fail without a message from the TV: no connection at all, and a 413 reply
// with an empty body. The page shows the same text for both.
void TestPhonePageBrowser::pageTellsWhenTheTvCannotBeReached_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("server stopped") << "stop";
    QTest::newRow("body too large") << "large";
}

void TestPhonePageBrowser::pageTellsWhenTheTvCannotBeReached() {
    QFETCH(QString, how);
    ScreenStandIn screen;
    auto server = makeServer(screen);
    QVERIFY(runSync(server->start()));
    Browser browser;
    QString why;
    QVERIFY2(browser.open(&why), qPrintable(why));
    browser.go(QStringLiteral("http://127.0.0.1:%1/%2").arg(server->port()).arg(server->code()));
    browser.type("#server", "http://p.example:8080");
    browser.type("#username", "kivo");
    // Stopping the server leaves the loaded page with nothing to connect to. In the other row the
    // name alone has 17000 characters, past the 16384 the server accepts for the whole body, so
    // the form is refused before any check and `seen` stays empty in both rows.
    if (how == "stop")
        runSync(server->stop());
    else
        browser.run("document.getElementById('name').value = 'n'.repeat(17000);");
    const QJsonArray shown = browser.sendAndRead();
    QCOMPARE(shown.at(0).toString(), QStringLiteral("fail"));
    QCOMPARE(shown.at(1).toString(),
             QStringLiteral("Could not reach the TV. Is the phone on the same Wi‑Fi? "
                            "گوشی به همان وای‌فای وصل است؟"));
    // The button is usable again, so the user can retry without loading the page anew.
    QCOMPARE(shown.at(2).toBool(), false);
    QCOMPARE(screen.seen.size(), 0);
}

QTEST_MAIN(TestPhonePageBrowser)
#include "test_phone_page_browser.moc"
