// The add-account screen: the checks and their messages over a real provider on
// 127.0.0.1, the free lists, what a phone sends, and walks with the keys through the
// first-run form and the pushed one.

#include "../ui/quick_fixture.h"
#include "page_fixture.h"
#include "screens/account/account_check.h"
#include "screens/account/login_controller.h"
#include "state/app_scope.h"
#include "support/manual_clock.h"
#include "support/test_http_server.h"
#include "ui/router.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>
#include <httplib.h>

using namespace kivo;
using kivo::test::QuickScene;

namespace {

// These texts are compared whole with what the controller reports, so a change of wording in the
// program has to be made here too.
const QString unreachable = "Could not reach the server. Check the address and the internet connection.";
const QString refused = "Login failed: check the username and password.";
const QString missingXtream = "Enter the server, username and password.";
const QString missingPlaylist = "Enter the playlist link.";

// One entry only: the tests that add this list expect exactly one live channel in the catalogue
// afterwards. The stream address inside it is just text to these tests, which look at the lists
// and never play an entry.
const QByteArray playlist =
    "#EXTM3U\n#EXTINF:-1 tvg-id=\"one\" group-title=\"News\",One\nhttp://127.0.0.1:9/one.ts\n";

// A provider with two accounts: kivo_user / S3cretPass, José / пароль (to see that
// non-ASCII details arrive whole), and "open" without a password. Its playlists and
// free lists, a guide that is a web page, and a gate that holds one login back.
class Provider {
public:
    // The routes are set once, but the account handler reads hold and holdMovies through this at
    // the time of each request. A test can therefore set a gate after the provider is built, as
    // long as it does so before the login starts. The captured pointer also means that a Provider
    // must stay where it was built.
    Provider() {
        server.route("/player_api.php", [this](const httplib::Request& request) {
            const std::string user = request.get_param_value("username");
            const std::string password = request.get_param_value("password");
            // httplib gives an empty string for a parameter that is not there, so "open" is let in
            // both with an empty password and with none at all. Only the login answer below looks
            // at this value; the list answers do not check the account again.
            const bool known = (user == "kivo_user" && password == "S3cretPass") ||
                               (user == "José" && password == "пароль") ||
                               (user == "open" && password.empty());
            // A request without an action is the login itself. A refusal is told in the body as
            // auth 0, not by another HTTP status, so the program has to read the answer to tell a
            // wrong password from a server that cannot be reached.
            if (!request.has_param("action")) {
                // Only "slow" can be held back, and only while a gate is set. Without one it is
                // let in at once, with any password.
                if (user == "slow" && hold)
                    return test::Reply{.body = R"({"user_info":{"auth":1}})", .gate = hold};
                return test::Reply{.body = known || user == "slow" ? R"({"user_info":{"auth":1}})"
                                                                   : R"({"user_info":{"auth":0}})"};
            }
            // The one stream here matches the one entry of the playlist, so a test can expect one
            // live channel whichever kind of account it adds.
            if (request.get_param_value("action") == "get_live_streams")
                return test::Reply{.body = R"([{"stream_id":"1","name":"One","category_id":"1"}])"};
            // Holds the movie list alone, so the login and the live list still get their answers.
            // A check then stops at a known step, which backCancelsACheck waits for by its
            // progress text.
            if (user == "slow" && holdMovies && request.get_param_value("action") == "get_vod_streams")
                return test::Reply{.body = "[]", .gate = holdMovies};
            // Any other action, such as the movie list when it is not held, answers with an empty
            // JSON list, which still counts as a good answer: accounts are added with no movies.
            return test::Reply{.body = "[]"};
        });
        server.route("/xmltv.php", test::Reply{.body = "<tv/>", .contentType = "application/xml"});
        server.route("/list.m3u", test::Reply{.body = playlist, .contentType = "audio/x-mpegurl"});
        // Has two uses: as a playlist link it must be refused, while as a guide link beside a good
        // playlist it must not stop the account from being added.
        server.route("/page.html", test::Reply{.body = "<html><body>Not a guide</body></html>",
                                               .contentType = "text/html"});
        // A header without entries, for the rule that an empty playlist is still a playlist.
        server.route("/empty.m3u", test::Reply{.body = "#EXTM3U\n", .contentType = "audio/x-mpegurl"});
        // The header comes after a byte-order mark, a line break and two spaces, and in small
        // letters. A check that compared the first bytes with "#EXTM3U" would refuse it.
        server.route("/bom.m3u", test::Reply{.body = "\xEF\xBB\xBF\r\n  #extm3u x-tvg-url=\"\"\r\n",
                                             .contentType = "audio/x-mpegurl"});
        // Every free list but Iran's.
        server.route("/iptv/countries/ir.m3u", test::Reply{.status = 404, .body = "no"});
        // Takes the paths that have no route above. A free list gets the one-entry playlist;
        // anything else gets a 404, for example the login request for a server typed as
        // "{base}/panel".
        server.fallback([](const httplib::Request& request) {
            if (request.path.starts_with("/iptv/"))
                return test::Reply{.body = playlist, .contentType = "audio/x-mpegurl"};
            return test::Reply{.status = 404, .body = "no"};
        });
        // Points the free lists at this server, so no test that adds one needs the internet. It
        // can only be set here, once the server has its address; cleanup takes it away again.
        qputenv("KIVO_FREE_PLAYLIST_BASE", server.url().toUtf8());
    }
    // A test that fails early leaves with its gate still closed. The body of a destructor runs
    // before the members are destroyed, so a held reply is let go before the server is taken down.
    // Tests that opened their gate themselves have it opened a second time here, so opening has to
    // be repeatable.
    ~Provider() {
        if (hold)
            hold->open();
        if (holdMovies)
            holdMovies->open();
    }
    test::TestHttpServer server;
    // Holds the login answer of "slow"; null means that nothing is held.
    std::shared_ptr<test::Gate> hold;
    std::shared_ptr<test::Gate> holdMovies; // the movie list of "slow"
};

// The server lives only inside this function. Its address is copied into the result first, and
// then the server is destroyed, which leaves an address of the right form with nobody behind it.
QString closedPortUrl() {
    test::TestHttpServer gone;
    return gone.url();
}

// Fills the texts of a row of the table in: {base} is the provider, {closed} a port
// where nothing listens, {file} a playlist on the disk.
QString expand(QString text, const QString& base, const QString& closed, const QString& file) {
    return text.replace("{base}", base).replace("{closed}", closed).replace("{file}", file);
}

// qWaitFor runs the event loop while it waits, which the check needs to go on. It gives false
// after 20 seconds, so callers wrap it in QVERIFY. Where submit refused at once, the controller is
// already idle and this returns true straight away.
bool waitIdle(const LoginController& login) {
    return QTest::qWaitFor([&login] { return !login.busy(); }, 20000);
}

// The settings page stands under the pushed form.
const QByteArray pushedScene = R"QML(
import QtQuick
import Kivo.Ui
DesktopKeys {
    onBack: nav.back()
    Navigator { id: nav; objectName: "nav"; anchors.fill: parent; focus: true
        initialRoute: Component { FocusScope { objectName: "settings" } } }
    Component.onCompleted: Navigation.navigator = nav
}
)QML";

// Opens the add-account screen over the shown scene, as the settings page does.
bool pushLogin(QuickScene& view) {
    // Null from push means that the screen did not open, so callers have to check the result. With
    // firstRun false the title is "Add an account" instead of the first-run welcome.
    return view.find<Router>("nav")->push(RouteId::Login, {{"firstRun", false}}) != nullptr;
}

} // namespace

// Qt Test runs init and cleanup around every data row, not only around every function, so no row
// sees an account that another one stored. A controller made inside a test is a local and is gone
// before cleanup destroys the state it was given.
class TestLoginScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StateFixture> _fixture;
    // Made by init over an empty storage. The tests of the pushed form replace it, because they
    // need an account that was there before the state started.
    std::unique_ptr<test::TestState> _app;
    std::unique_ptr<Provider> _provider;

    // Looks in both places an account could have been left: the state in memory and the rows on
    // the disk, read through a database object of its own. It is of use only in tests that start
    // without an account.
    bool nothingStored() {
        // Writes may still be waiting. Without this the disk could look empty now and get its row
        // a moment later, and a wrongly stored account would go unnoticed.
        test::runSync(_app->flushed());
        LocalCacheDb db;
        db.init();
        return _app->profileState()->profiles().isEmpty() && db.loadProfiles().isEmpty();
    }

    // Types into the open box and presses Next or Done.
    static void typeAndNext(QuickScene& view, const QString& text) {
        // The box of the next field opens a little after the last key, so this waits for it; keys
        // sent too early would go to whatever has the focus then. A failure here ends only this
        // helper, not the test that called it.
        QTRY_COMPARE(view.focusedName(), QString("entryInput"));
        for (const QChar c : text) {
            // The event carries the character as its text and no key code, so letters, digits and
            // the signs of an address all go the same way, without a keyboard layout or Shift.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view.window, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view.window, &release);
        }
        // In any field but the last this opens the next box; in the last one it closes the box and
        // signs in. An empty text sends this key alone and leaves what the box already holds.
        view.tapKey(Qt::Key_Return);
    }

    // The first-run form, by the keys, with the box of its first field open.
    static void openFirstBox(QuickScene& view) {
        // The macros return from this helper only, so a caller has to ask
        // QTest::currentTestFailed() before it goes on, or it would press keys on a form that
        // never opened.
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("tab-0"));
        QVERIFY(view.nextFrame());
        view.tapKey(Qt::Key_Down);
        // Compared without waiting: the focus has to move with the key press itself. Only the
        // opening of the box below is given time.
        QCOMPARE(view.focusedName(), QString("field-0"));
        view.tapKey(Qt::Key_Return);
        QTRY_COMPARE(view.focusedName(), QString("entryInput"));
    }

private slots:
    void initTestCase() { test::setApplicationNames(); }

    // The fixture is built first and taken down last, so the state opens and closes its storage
    // while the fixture stands. initStorage is run to its end here, and tests can use the state at
    // once.
    void init() {
        _fixture = std::make_unique<test::StateFixture>();
        _provider = std::make_unique<Provider>();
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
    }

    // The scope is cleared first, so nothing can reach the state through it once the state is
    // gone. The provider goes after the state, so a request that is still open has a server until
    // then.
    void cleanup() {
        AppScope::install(nullptr);
        _app.reset();
        _provider.reset();
        _fixture.reset();
        qunsetenv("KIVO_FREE_PLAYLIST_BASE");
    }

    // Qt Test calls this before init, when the provider of the row does not exist yet. That is why
    // the rows carry {base}, {closed} and {file}, which the test fills in later.
    void typedAccounts_data() {
        // Cast to LoginController::Mode in the test: 0 is the Xtream form and 1 the playlist form.
        QTest::addColumn<int>("mode");
        // The place in the list is the number of the field, from 0 for the name to 5 for the
        // guide, as the test passes the index straight to setText.
        QTest::addColumn<QStringList>("texts"); // name, server, username, password, playlist, guide
        QTest::addColumn<QString>("error");     // empty: the account is added
        QTest::addColumn<QString>("storedName");

        // Long enough to show that length alone is no reason for a message of its own: as a server
        // or link it ends as unreachable, as a password it goes to the provider and is refused
        // there.
        const QString paste(5000, 'x');
        QTest::newRow("all blank") << 0 << QStringList{"", "", "", "", "", ""} << missingXtream << "";
        // Texts are trimmed before the check for missing ones, so spaces count as nothing typed.
        QTest::newRow("server of spaces")
            << 0 << QStringList{"TV", "   ", "kivo_user", "S3cretPass", "", ""} << missingXtream << "";
        QTest::newRow("no username") << 0 << QStringList{"", "{base}", " ", "S3cretPass", "", ""}
                                     << missingXtream << "";
        // Each mode asks only for its own fields: the server and username filled in here do not
        // make up for the missing link.
        QTest::newRow("blank playlist link")
            << 1 << QStringList{"", "{base}", "kivo_user", "S3cretPass", "  ", "{base}/xmltv.php"}
            << missingPlaylist << "";
        QTest::newRow("refused") << 0 << QStringList{"", "{base}", "kivo_user", "wrong", "", ""} << refused
                                 << "";
        QTest::newRow("closed port") << 0 << QStringList{"", "{closed}", "kivo_user", "S3cretPass", "", ""}
                                     << unreachable << "";
        QTest::newRow("server of 5000 characters")
            << 0 << QStringList{"", paste, "kivo_user", "S3cretPass", "", ""} << unreachable << "";
        QTest::newRow("password of 5000 characters")
            << 0 << QStringList{"", "{base}", "kivo_user", paste, "", ""} << refused << "";
        QTest::newRow("playlist link of 5000 characters")
            << 1 << QStringList{"", "", "", "", "{base}/" + paste, ""} << unreachable << "";
        // The path is kept and not cut off; without it the login would succeed. The provider
        // answers 404 there, and that is told as an unreachable server, not as a wrong password.
        QTest::newRow("server with a path")
            << 0 << QStringList{"", "{base}/panel", "kivo_user", "S3cretPass", "", ""} << unreachable << "";
        QTest::newRow("xtream, named, trimmed")
            << 0 << QStringList{"  Living room ", " {base} ", " kivo_user ", "S3cretPass", "", ""} << ""
            << "Living room";
        QTest::newRow("server without scheme, trailing slash")
            << 0 << QStringList{"", "{base}/", "kivo_user", "S3cretPass", "", ""} << ""
            << "My IPTV";
        // An empty password, unlike an empty server or username, is not stopped on the screen,
        // since some accounts have none; the provider decides.
        QTest::newRow("empty password goes to the provider")
            << 0 << QStringList{"", "{base}", "open", "", "", ""} << ""
            << "My IPTV";
        QTest::newRow("non-ASCII username and password")
            << 0 << QStringList{"", "{base}", "José", "пароль", "", ""} << ""
            << "My IPTV";
        // Without a typed name the account is called "My playlist" here and "My IPTV" for an
        // Xtream login.
        QTest::newRow("m3u link") << 1 << QStringList{"", "", "", "", "{base}/list.m3u", ""} << ""
                                  << "My playlist";
        // A path on the disk is fine when typed on the TV. The same from a phone is refused, see
        // fromPhone.
        QTest::newRow("m3u on the disk") << 1 << QStringList{"Disk", "", "", "", "{file}", ""} << ""
                                         << "Disk";
        // Only the playlist decides whether the account is added; a guide link that gives no guide
        // leaves no error on the screen.
        QTest::newRow("guide that is not XMLTV")
            << 1 << QStringList{"", "", "", "", "{base}/list.m3u", "{base}/page.html"} << ""
            << "My playlist";
    }
    void typedAccounts() {
        QFETCH(int, mode);
        QFETCH(QStringList, texts);
        QFETCH(QString, error);
        QFETCH(QString, storedName);
        const QString file = _fixture->home().filePath("list.m3u");
        QFile disk(file);
        QVERIFY(disk.open(QIODevice::WriteOnly));
        disk.write(playlist);
        disk.close();
        // A copy, so that the scheme can be taken off for one row without touching the provider's
        // own address.
        QString base = _provider->server.url();
        // The server without its scheme where the row says so.
        if (QString(QTest::currentDataTag()).contains("without scheme"))
            base.remove("http://");
        const QString closed = closedPortUrl();

        LoginController login;
        login.setState(_app.get());
        // Connected before submit, so that a signal sent during the call is counted too.
        QSignalSpy finished(&login, &LoginController::finished);
        login.setMode(LoginController::Mode(mode));
        for (int field = 0; field < texts.size(); ++field)
            login.setText(field, expand(texts.at(field), base, closed, file));
        // A missing text may be refused within this call, while other rows go on in the
        // background; waitIdle serves both cases.
        login.submit();
        QVERIFY(waitIdle(login));
        QCOMPARE(login.error(), error);
        if (!error.isEmpty()) {
            QVERIFY(nothingStored());
            QCOMPARE(finished.count(), 0);
            // Every typed text is kept.
            for (int field = 0; field < texts.size(); ++field)
                QCOMPARE(login.text(LoginController::Field(field)),
                         expand(texts.at(field), base, closed, file));
            return;
        }
        // Exactly one signal: the screen leaves on it, and a second one would leave once too
        // often.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(_app->profileState()->profiles().size(), 1);
        // The added account is also made the active one, so its details can be read from there.
        const IptvProfile stored = *_app->profileState()->active();
        QCOMPARE(stored.name, storedName);
        QCOMPARE(stored.type, mode == 1 ? PlaylistProfileType::m3u : PlaylistProfileType::xtream);
        QCOMPARE(stored.serverUrl, expand(texts.at(1), base, closed, file).trimmed());
        QCOMPARE(stored.password, expand(texts.at(3), base, closed, file).trimmed());
        QCOMPARE(stored.m3uUrl, expand(texts.at(4), base, closed, file).trimmed());
        // The id is the time of adding in milliseconds, written as a number. A minute of room
        // covers the time the check itself took.
        QVERIFY(qAbs(stored.id.toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 60000);
        QCOMPARE(_app->catalogState()->catalog().liveChannels.size(), 1);
        // Comes at the end of the success path, before cleanup takes the state and the provider
        // down.
        QVERIFY(test::settle(*_app));
    }

    // A link that answers with something else than a playlist (a web page, a JSON
    // answer, a file that is no playlist) is refused instead of giving an account
    // without channels; a playlist with no entries is still a playlist and is added.
    void notAPlaylist_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a web page") << "{base}/page.html" << true;
        QTest::newRow("a JSON answer")
            << "{base}/player_api.php?username=kivo_user&password=S3cretPass" << true;
        // (On the disk any line may name a file beside the list, so only a file without
        // a line is no playlist there.)
        QTest::newRow("an empty file") << "{file}" << true;
        QTest::newRow("an empty playlist") << "{base}/empty.m3u" << false;
        // The provider's answer starts with the mark and a blank line, and its header is in small
        // letters.
        QTest::newRow("a header after a byte-order mark and blank space") << "{base}/bom.m3u" << false;
    }
    void notAPlaylist() {
        QFETCH(QString, link);
        // Within this function the flag hides the message constant of the same name.
        QFETCH(bool, refused);
        // Opened for writing and closed again below, which leaves a file of zero bytes. Nothing
        // else is served from the disk in this test.
        const QString file = _fixture->home().filePath("empty.txt");
        QFile disk(file);
        QVERIFY(disk.open(QIODevice::WriteOnly));
        disk.close();
        const QString address = expand(link, _provider->server.url(), {}, file);

        LoginController login;
        login.setState(_app.get());
        login.setMode(LoginController::M3uMode);
        login.setText(LoginController::M3uField, address);
        login.submit();
        QVERIFY(waitIdle(login));
        if (!refused) {
            QCOMPARE(login.error(), QString());
            QCOMPARE(_app->profileState()->profiles().size(), 1);
            // Adding succeeds with no channel at all; having none is not a failure as long as the
            // answer was a playlist.
            QCOMPARE(_app->catalogState()->catalog().liveChannels.size(), 0);
            QVERIFY(test::settle(*_app));
            return;
        }
        QCOMPARE(login.error(), QString("This address did not return a playlist."));
        QVERIFY(nothingStored());
        // The link stays in its field after the refusal, so it can be corrected instead of typed
        // again.
        QCOMPARE(login.text(LoginController::M3uField), address);
        // The phone hears the same (it may only send web addresses).
        if (address.startsWith("http")) {
            // Sent through the same controller after the first refusal, which also shows that a
            // refusal leaves it ready for another account. An empty optional means success, so
            // value_or turns success into an empty text and the comparison below fails on it.
            const std::optional<QString> answer =
                test::runSync(login._fromPhone({{"type", "m3u"}, {"m3u", address}}));
            QCOMPARE(answer.value_or(QString()), QString("This address did not return a playlist."));
            QVERIFY(nothingStored());
        }
    }

    void freeLists_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        // The index is a place in freeChannelLists(), so a change of order there changes which
        // list this row asks for. freeListAddressesOfTheSite pins the three places used here.
        QTest::newRow("sports") << 13 << ""
                                << "Free · Sports"
                                << "/iptv/categories/sports.m3u";
        QTest::newRow("all countries") << 0 << ""
                                       << "Free · All countries"
                                       << "/iptv/index.m3u";
        QTest::newRow("a list the site lacks")
            << 2 << "Could not load the free channel list. Check the internet connection."
            << ""
            << "";
    }
    void freeLists() {
        QFETCH(int, index);
        QFETCH(QString, error);
        // Pins the length of the list; together with the places checked elsewhere it shows when an
        // entry was put in or taken out.
        QCOMPARE(account::freeChannelLists().size(), 16);
        LoginController login;
        login.setState(_app.get());
        login.setMode(LoginController::FreeMode);
        // Choosing a free list starts the check by itself, with no submit. The next line runs
        // before any event is handled, so busy has to be set inside this call.
        login.addFree(index);
        QVERIFY(login.busy());
        QVERIFY(waitIdle(login));
        QCOMPARE(login.error(), error);
        if (!error.isEmpty()) {
            QVERIFY(nothingStored());
            return;
        }
        const IptvProfile stored = *_app->profileState()->active();
        QTEST(stored.name, "name");
        QCOMPARE(stored.type, PlaylistProfileType::m3u);
        QVERIFY(stored.m3uUrl.startsWith(_provider->server.url()));
        QTEST(stored.m3uUrl.mid(_provider->server.url().size()), "path");
        QVERIFY(stored.serverUrl.isEmpty() && stored.username.isEmpty() && stored.password.isEmpty());
        QVERIFY(test::settle(*_app));
    }

    // An account the provider accepts but the disk has no room for: the screen says what
    // kivo-cli says, not that the server could not be reached, and stores nothing.
    // SQLite's own bound on the file's pages makes the disk full (no privilege needed).
    void aFullDiskSaysSo_data() {
        // The same failure is told in two places, on the screen and in the answer to the phone, so
        // both ways in are run.
        QTest::addColumn<bool>("fromPhone");
        QTest::newRow("typed on the TV") << false;
        QTest::newRow("sent from the phone") << true;
    }
    void aFullDiskSaysSo() {
        QFETCH(bool, fromPhone);
        const QString full("The disk is full: the account could not be saved.");
        // SQLite does not set this bound below the pages already in use, so 1 freezes the file at
        // its present size. The bound belongs to the connection, so it has to be set through the
        // state's own database; set on one opened by the test, it would not stop the state from
        // writing.
        whenDone limited(_app->database().run([](LocalCacheDb& db) { db.limitPages(1); })); // its size now
        // The captures live in the lambda and not in the coroutine, so the lambda must last until
        // the coroutine ends. It does: it is a temporary of this statement, and runSync comes back
        // only when the task is done.
        test::runSync([&]() -> QCoro::Task<void> { co_await limited; }());
        LoginController login;
        login.setState(_app.get());
        QSignalSpy finished(&login, &LoginController::finished);
        // A name longer than the room left, so that the profile's row cannot fit.
        const QString name(20000, u'n');
        if (fromPhone) {
            const QVariantMap details{{"type", "xtream"},
                                      {"name", name},
                                      {"server", _provider->server.url()},
                                      {"username", "kivo_user"},
                                      {"password", "S3cretPass"}};
            QCOMPARE(test::runSync(login._fromPhone(details)), std::optional<QString>(full));
        } else {
            // The first four fields in their order: name, server, username and password. The mode
            // is left alone, as a new controller starts with the Xtream form.
            const QStringList texts{name, _provider->server.url(), "kivo_user", "S3cretPass"};
            for (int field = 0; field < texts.size(); ++field)
                login.setText(field, texts.at(field));
            login.submit();
            QVERIFY(waitIdle(login));
        }
        QCOMPARE(login.error(), full);
        QVERIFY(!login.busy());
        QCOMPARE(finished.count(), 0);
        QVERIFY(_app->profileState()->profiles().isEmpty());
    }

    // The site's own addresses when nothing points the lists elsewhere.
    void freeListAddressesOfTheSite() {
        // init has just set this variable, so it is removed before any address is asked for. The
        // address is worked out on each call and not kept from an earlier test.
        qunsetenv("KIVO_FREE_PLAYLIST_BASE");
        const QList<account::FreeChannelList>& lists = account::freeChannelLists();
        QCOMPARE(lists.at(13).label, QString("Sports"));
        QCOMPARE(account::freeListAddress(lists.at(13)),
                 QString("https://iptv-org.github.io/iptv/categories/sports.m3u"));
        QCOMPARE(account::freeListAddress(lists.at(0)), QString("https://iptv-org.github.io/iptv/index.m3u"));
        // freeLists uses this place for the list that cannot be loaded: the provider answers 404
        // for ir.m3u alone. If Iran moved, that row would load another list and succeed.
        QCOMPARE(lists.at(2).label, QString("Iran"));
    }

    void fromPhone_data() {
        QTest::addColumn<QVariantMap>("details");
        // What the phone is told and what the TV shows are separate columns. Missing or unfit
        // details go back to the phone alone, while a failed check is shown on the TV as well.
        QTest::addColumn<QString>("answer"); // empty: success
        QTest::addColumn<QString>("screenError");
        QTest::addColumn<QString>("storedName");
        const QString base = "{base}";
        QTest::newRow("xtream incomplete")
            << QVariantMap{{"type", "xtream"}, {"server", base}, {"username", ""}} << missingXtream << ""
            << "";
        // The type decides what is needed: a server and a username are there, but a playlist
        // account needs its link.
        QTest::newRow("m3u incomplete")
            << QVariantMap{{"type", "m3u"}, {"server", base}, {"username", "kivo_user"}} << missingPlaylist
            << ""
            << "";
        // A phone must not make the TV read its own files, so a path counts as no link at all and
        // gets the message for a missing one.
        QTest::newRow("m3u from the TV's own disk")
            << QVariantMap{{"type", "m3u"}, {"m3u", "/etc/hostname"}} << missingPlaylist << ""
            << "";
        // The same rule for the guide, with a message of its own, because the guide may also be
        // left out.
        QTest::newRow("guide from the TV's own disk")
            << QVariantMap{{"type", "m3u"}, {"m3u", base + "/list.m3u"}, {"epg", "file:///etc/hostname"}}
            << "Enter the TV guide link as a web address (http:// or https://), or leave it empty." << ""
            << "";
        QTest::newRow("refused") << QVariantMap{{"type", "xtream"},
                                                {"server", base},
                                                {"username", "kivo_user"},
                                                {"password", "nope"}}
                                 << refused << refused << "";
        // The message names the TV as the one that failed, since the phone may well reach the
        // server itself. The wording differs from the one for typed accounts.
        QTest::newRow("unreachable")
            << QVariantMap{{"type", "xtream"}, {"server", "{closed}"}, {"username", "kivo_user"}}
            << "The TV could not reach the server. Check the address and the internet connection."
            << "The TV could not reach the server. Check the address and the internet connection."
            << "";
        // Any type but "m3u" is taken as an Xtream account. The playlist link sent along does not
        // change that, as the name "My IPTV" shows.
        QTest::newRow("xtream, unknown kind, no name") << QVariantMap{{"type", "other"},
                                                                      {"server", base},
                                                                      {"username", "kivo_user"},
                                                                      {"password", "S3cretPass"},
                                                                      {"m3u", base + "/list.m3u"}}
                                                       << ""
                                                       << ""
                                                       << "My IPTV";
        QTest::newRow("m3u named") << QVariantMap{{"type", "m3u"},
                                                  {"name", "Phone list"},
                                                  {"m3u", base + "/list.m3u"}}
                                   << ""
                                   << ""
                                   << "Phone list";
    }
    void fromPhone() {
        QFETCH(QVariantMap, details);
        QFETCH(QString, answer);
        const QString closed = closedPortUrl();
        for (auto it = details.begin(); it != details.end(); ++it)
            it.value() = expand(it.value().toString(), _provider->server.url(), closed, {});
        // Time moves only when the test advances it, so the delay before leaving can be checked to
        // the millisecond without waiting. It is declared before the controller and so outlives
        // it.
        test::ManualClock clock;
        LoginController login;
        login.setClock(clock);
        login.setState(_app.get());
        // Stands for something half typed on the TV. What a phone sends must neither overwrite
        // this text nor be mixed with it, which is checked after the answer and again on the
        // stored account.
        login.setText(LoginController::ServerField, "typed on the TV");
        QSignalSpy finished(&login, &LoginController::finished);

        const std::optional<QString> replied = test::runSync(login._fromPhone(details));
        QCOMPARE(replied.value_or(QString()), answer);
        QTEST(login.error(), "screenError");
        QVERIFY(!login.busy());
        QCOMPARE(login.text(LoginController::ServerField), QString("typed on the TV"));
        if (!answer.isEmpty()) {
            QVERIFY(nothingStored());
            // Lets time pass after a refusal, to show that no leaving was put off until later.
            clock.advance(std::chrono::seconds(5));
            QCOMPARE(finished.count(), 0);
            return;
        }
        QTEST(_app->profileState()->active()->name, "storedName");
        QVERIFY(_app->profileState()->active()->serverUrl != "typed on the TV");
        // The phone reads its answer first; the screen leaves a moment later.
        clock.advance(LoginController::phoneCloseDelay - std::chrono::milliseconds(1));
        QCOMPARE(finished.count(), 0);
        // The last millisecond of the delay. One millisecond earlier nothing had been sent, so the
        // signal comes exactly at phoneCloseDelay and not with the answer.
        clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(finished.count(), 1);
        QVERIFY(test::settle(*_app));
    }

    void phoneWhileCheckingOrClosed() {
        // Set before submit, since the provider looks for the gate when the login request arrives.
        // Until it opens, the check stays busy for as long as the test needs.
        _provider->hold = std::make_shared<test::Gate>();
        LoginController login;
        login.setState(_app.get());
        login.setText(LoginController::ServerField, _provider->server.url());
        login.setText(LoginController::UsernameField, "slow");
        login.submit();
        QVERIFY(login.busy());
        const QVariantMap details{{"type", "m3u"}, {"m3u", _provider->server.url() + "/list.m3u"}};
        // The phone is turned away at once and is not put in a queue: this answer arrives while
        // the gate is still closed.
        QCOMPARE(test::runSync(login._fromPhone(details)),
                 std::optional<QString>("The TV is already checking an account. Wait a moment."));
        // Sign in is gone while checking; a second submit changes nothing.
        login.submit();
        _provider->hold->open();
        QVERIFY(waitIdle(login));
        // One account after two submits and one phone request: neither of the later two started a
        // check of its own or waited for its turn.
        QCOMPARE(_app->profileState()->profiles().size(), 1);
        QVERIFY(test::settle(*_app));

        // After close a phone may still have its page open, so it gets an answer that says what to
        // do, and its account is not added.
        login.close();
        QCOMPARE(test::runSync(login._fromPhone(details)),
                 std::optional<QString>("The TV screen was closed. Open it again on the TV."));
        QCOMPARE(_app->profileState()->profiles().size(), 1);
    }

    // Back while an account is checked gives the check up: the progress told which list
    // it waited for, the screen is idle at once with every text kept, a new check runs at
    // once, and the answer that comes later stores nothing.
    void backCancelsACheck() {
        // With the movie list held, the check has passed the login and the live list when Back
        // comes, so it is cancelled in the middle of its work and not before the start.
        _provider->holdMovies = std::make_shared<test::Gate>();
        LoginController login;
        login.setState(_app.get());
        QSignalSpy finished(&login, &LoginController::finished);
        login.setText(LoginController::NameField, "Slow one");
        login.setText(LoginController::ServerField, _provider->server.url());
        login.setText(LoginController::UsernameField, "slow");
        login.submit();
        // Compared without waiting, as the first text has to be there when submit returns; the
        // next one needs answers from the provider and is waited for.
        QCOMPARE(login.progress(), QString("Checking the account…"));
        QTRY_COMPARE(login.progress(), QString("Loading the movie list…"));

        // True means that Back was used up by the controller. False, as in the second call below,
        // leaves the key to the screen around it, which then closes.
        QVERIFY(login.handleBack());
        QVERIFY(!login.busy());
        QCOMPARE(login.error(), QString());
        QCOMPARE(login.progress(), QString());
        QCOMPARE(login.text(LoginController::NameField), QString("Slow one"));
        QCOMPARE(login.text(LoginController::UsernameField), QString("slow"));
        // Nothing runs any more: the next Back leaves the pushed screen.
        QVERIFY(!login.handleBack());

        // The late answer of the cancelled check now arrives while the new one is running. If it
        // were still listened to, "slow" would be stored too, or finished would come twice.
        _provider->holdMovies->open();
        login.setText(LoginController::UsernameField, "kivo_user");
        login.setText(LoginController::PasswordField, "S3cretPass");
        login.submit();
        QVERIFY(waitIdle(login));
        QCOMPARE(login.error(), QString());
        QCOMPARE(finished.count(), 1);
        // Waits for pending writes before counting, so that a late row of the cancelled check
        // would be seen.
        test::runSync(_app->flushed());
        QCOMPARE(_app->profileState()->profiles().size(), 1);
        QCOMPARE(_app->profileState()->active()->username, QString("kivo_user"));
        QVERIFY(test::settle(*_app));

        // The state's side: a check no longer wanted once its lists are in stores nothing.
        const IptvProfile late{.id = "7",
                               .name = "Late",
                               .type = PlaylistProfileType::xtream,
                               .serverUrl = _provider->server.url(),
                               .username = "kivo_user",
                               .password = "S3cretPass"};
        // The second argument is asked whether the account is still wanted and here says no from
        // the start. The lists load, but addProfile ends with ProfileCheckCancelled instead of
        // storing; the account before it stays active, in memory and on the disk.
        QVERIFY_THROWS_EXCEPTION(ProfileCheckCancelled,
                                 test::runSync(_app->addProfile(late, [] { return false; })));
        test::runSync(_app->flushed());
        QCOMPARE(_app->profileState()->profiles().size(), 1);
        QCOMPARE(_app->profileState()->active()->username, QString("kivo_user"));
        LocalCacheDb db;
        db.init();
        QCOMPARE(db.loadProfiles().size(), 1);
    }

    // The tab runs the phone server while it is open: a phone that posts the form to the
    // address shown adds the account, and leaving the tab stops the server.
    void phoneTabServesTheFormWhileOpen() {
        LoginController login;
        login.setState(_app.get());
        // Leaves an error on the empty form, to show below that changing the tab clears it.
        login.submit();
        QCOMPARE(login.error(), missingXtream);
        login.setMode(LoginController::PhoneMode);
        QCOMPARE(login.error(), QString());
        // The server does not start within setMode, so its address is read only after the start is
        // over. An empty address then means that there is none to show.
        QTRY_VERIFY(!login.phoneStarting());
        if (login.phoneUrl().isEmpty())
            QSKIP("this machine has no network address for phones");
        QVERIFY(login.phoneRunning());
        const QUrl shown(login.phoneUrl());
        QCOMPARE(shown.scheme(), QString("http"));
        // A slash and eight more characters: the form is not served at the bare root address.
        QCOMPARE(shown.path().size(), 1 + 8);

        // The server listens on every address; the test's phone uses the loopback one.
        QUrl phone(shown);
        // Changes the host alone; the port and the path of the shown address stay, and the request
        // would miss the form without them.
        phone.setHost("127.0.0.1");
        QNetworkAccessManager network;
        QNetworkRequest request(phone);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // Sends the unused fields as empty texts, so empty and absent details both have to work;
        // the rows of fromPhone leave them out.
        const QJsonObject form{{"type", "m3u"},  {"name", "From the phone"},
                               {"server", ""},   {"username", ""},
                               {"password", ""}, {"m3u", _provider->server.url() + "/list.m3u"},
                               {"epg", ""}};
        // Owned here and declared after the manager, so the reply is deleted first.
        std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(form).toJson()));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        // The whole answer is compared, so the page on the phone can rely on both keys being
        // there, with null for no error.
        QCOMPARE(reply->readAll(), QByteArray(R"({"ok":true,"error":null})"));
        QCOMPARE(_app->profileState()->active()->name, QString("From the phone"));
        QVERIFY(test::settle(*_app));

        login.setMode(LoginController::XtreamMode);
        QVERIFY(!login.phoneRunning());
    }

    void fieldsWalkWithNextAndDone() {
        LoginController login;
        login.setState(_app.get());
        // A new controller shows the Xtream form: four fields, in the order in which Next walks
        // through them.
        QCOMPARE(login.visibleFields(), (QList<LoginController::Field>{
                                            LoginController::NameField, LoginController::ServerField,
                                            LoginController::UsernameField, LoginController::PasswordField}));
        login.startEditing(LoginController::NameField);
        login.nextField(LoginController::NameField);
        QCOMPARE(login.editing(), int(LoginController::ServerField));
        // The first Back closes the open box, where -1 stands for none open. The second finds
        // nothing to close and returns false.
        QVERIFY(login.handleBack());
        QCOMPARE(login.editing(), -1);
        QVERIFY(!login.handleBack());
        login.setText(LoginController::PasswordField, "abcde");
        // One dot for each character, so five letters give five dots. The text itself is kept as
        // typed and only the shown form is hidden.
        QCOMPARE(login.shownText(LoginController::PasswordField), QString("•••••"));
        // Done in the last box closes it and signs in at once.
        login.startEditing(LoginController::PasswordField);
        // The password is the last field of this form. The server is still empty, so the message
        // for missing details proves that the sign-in was tried.
        login.nextField(LoginController::PasswordField);
        QCOMPARE(login.editing(), -1);
        QCOMPARE(login.error(), missingXtream);

        login.setMode(LoginController::M3uMode);
        login.startEditing(LoginController::NameField);
        login.nextField(LoginController::NameField);
        // Next goes by the fields that are shown, not by their numbers: from the name, which is 0,
        // straight to the link, which is 4.
        QCOMPARE(login.editing(), int(LoginController::M3uField));
        QVERIFY(!login.isLastField(LoginController::M3uField));
        QVERIFY(login.isLastField(LoginController::EpgField));
    }

    // First run: the keys alone add an Xtream account, and the root shows the shell.
    void firstRunByKeys() {
        // Installed before the scene is built, because the root page takes its state from the
        // scope as it loads. With no account stored, that page is the add-account form.
        AppScope::install(_app.get());
        QCOMPARE(_app->rootScreen(), AppState::RootScreen::AddAccount);
        QuickScene view(test::rootScene);
        QVERIFY(view.ok);
        QVERIFY(view.find("addAccount"));
        QCOMPARE(view.find("loginTitle")->property("text").toString(), QString("Welcome to Kivo Player"));
        QTRY_COMPARE(view.focusedName(), QString("tab-0"));
        QVERIFY(view.nextFrame());

        // A refusal first: the message shows and every text stays.
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("field-0"));
        view.tapKey(Qt::Key_Return);
        // Four texts for four fields: the first three open the next box, and the Return after the
        // last one signs in. No key on the sign-in button is needed.
        typeAndNext(view, "Living room");
        typeAndNext(view, _provider->server.url());
        typeAndNext(view, "kivo_user");
        typeAndNext(view, "wrong");
        auto* login = view.find("addAccount")->property("controller").value<LoginController*>();
        QVERIFY(login);
        QVERIFY(waitIdle(*login));
        QCOMPARE(view.find("loginError")->property("text").toString(), refused);
        QVERIFY(view.find("loginError")->isVisible());
        // Five dots for "wrong": the password was kept after the refusal and is shown hidden.
        QCOMPARE(view.find("field-3")->findChild<QQuickItem*>("rowText")->property("text").toString(),
                 QString("•••••"));
        QVERIFY(nothingStored());

        // Into the password again: Back closes the box and the focus is on its row.
        QTRY_COMPARE(view.focusedName(), QString("field-3"));
        view.tapKey(Qt::Key_Return);
        QTRY_COMPARE(view.focusedName(), QString("entryInput"));
        QCOMPARE(view.focused()->property("text").toString(), QString("wrong"));
        view.tapKey(Qt::Key_Escape);
        // Back closes only the box; the form itself stays, as the next line checks.
        QTRY_COMPARE(view.focusedName(), QString("field-3"));
        QVERIFY(view.find("addAccount"));
        view.tapKey(Qt::Key_Return);
        QTRY_COMPARE(view.focusedName(), QString("entryInput"));
        // The box opens with the old password in it. Typing would add to that text, so it is
        // emptied first.
        view.focused()->setProperty("text", QString());
        typeAndNext(view, "S3cretPass");
        QTRY_VERIFY(view.find("shell"));
        QVERIFY(!view.find("addAccount"));
        QCOMPARE(_app->profileState()->active()->name, QString("Living room"));
        // The shell stands alone, with no form left under it for Back to return to.
        QCOMPARE(view.find("nav")->property("depth").toInt(), 1);
        QVERIFY(test::settle(*_app));
    }

    // Back then OK as soon as the row has the focus again, before the application has run
    // what it left for later (a remote that queues its presses sends them so): the box
    // opens again on the same field and stays open.
    void okRightAfterBackReopensTheBox() {
        AppScope::install(_app.get());
        QuickScene view(test::rootScene);
        openFirstBox(view);
        if (QTest::currentTestFailed())
            return;

        // Connected before the key is sent, so the change of focus cannot be missed. wait() comes
        // back with the signal, while QTRY_COMPARE would go on handling events, and with them the
        // queued work that this test needs to be still waiting.
        QSignalSpy focusMoved(&view.window, &QQuickWindow::activeFocusItemChanged);
        view.tapKey(Qt::Key_Escape);
        // Stops the moment the row is focused: what was queued after that is still queued.
        while (view.focusedName() != QString("field-0"))
            QVERIFY(focusMoved.wait(5000));
        // Sent at the worst moment: the row has the focus, but what closing the box left for later
        // has not run. If that work closed whatever box is open, it would close the new one.
        view.tapKey(Qt::Key_Return);
        QTRY_COMPARE(view.focusedName(), QString("entryInput"));
        // Two frames give the queued work time to run. Only then does the check that the box is
        // still open mean anything.
        QVERIFY(view.nextFrame());
        QVERIFY(view.nextFrame());
        QCOMPARE(view.focusedName(), QString("entryInput"));
        QVERIFY(view.find("addAccount")->property("editingField").toBool());
    }

    // With the mouse: a click in the open box keeps it open, a click beside it closes it
    // as Back does, and the focus is back on the field's row.
    void aClickBesideTheBoxClosesIt() {
        AppScope::install(_app.get());
        QuickScene view(test::rootScene);
        openFirstBox(view);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(view.nextFrame());
        auto* input = view.focused();
        // The middle of the input, turned from its own coordinates into those of the window, where
        // the click is sent.
        QTest::mouseClick(&view.window, Qt::LeftButton, {},
                          input->mapToScene(QPointF(input->width() / 2, input->height() / 2)).toPoint());
        QVERIFY(view.nextFrame());
        QCOMPARE(view.focusedName(), QString("entryInput"));
        QVERIFY(view.find("addAccount")->property("editingField").toBool());

        // Near the lower left corner, clear of the box. The same point is clicked again below,
        // when no box is open, and must then leave the focus where it is.
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, QPoint(40, view.window.height() - 40));
        QTRY_COMPARE(view.focusedName(), QString("field-0"));
        QVERIFY(!view.find("addAccount")->property("editingField").toBool());
        // Beside the rows nothing happens now.
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, QPoint(40, view.window.height() - 40));
        QVERIFY(view.nextFrame());
        QCOMPARE(view.focusedName(), QString("field-0"));
    }

    // Pushed from the settings: an unreachable server, then an M3U link by the keys;
    // success leaves the screen.
    void pushedByKeys() {
        // Stored before the new state is made, which reads it at its start. The state from init
        // began without accounts and would show the first-run form.
        test::StateFixture::storeProfiles({test::demoProfile("A")});
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
        // Installed only after the state was replaced; the scope would otherwise hold the old one,
        // which is gone by now.
        AppScope::install(_app.get());
        QuickScene view(pushedScene);
        QVERIFY(view.ok);
        QVERIFY(pushLogin(view));
        QCOMPARE(view.find("nav")->property("depth").toInt(), 2);
        QCOMPARE(view.find("loginTitle")->property("text").toString(), QString("Add an account"));
        QTRY_COMPARE(view.focusedName(), QString("tab-0"));
        QVERIFY(view.nextFrame());
        auto* login = view.find("loginScreen")->property("controller").value<LoginController*>();

        view.tapKey(Qt::Key_Down);
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("field-1"));
        view.tapKey(Qt::Key_Return);
        // Next from the server opens the username, and Next from there opens the password, which
        // Back then closes without a text. An empty password does not stop the sign-in below.
        typeAndNext(view, closedPortUrl());
        typeAndNext(view, "kivo_user");
        // Back while editing closes the box; the screen stays.
        QTRY_COMPARE(view.focusedName(), QString("entryInput"));
        view.tapKey(Qt::Key_Escape);
        QTRY_COMPARE(view.focusedName(), QString("field-3"));
        QCOMPARE(view.find("nav")->property("depth").toInt(), 2);
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("signIn"));
        view.tapKey(Qt::Key_Return);
        QVERIFY(waitIdle(*login));
        QCOMPARE(login->error(), unreachable);
        QCOMPARE(view.find("nav")->property("depth").toInt(), 2);

        // The M3U tab: the link, Done on the guide signs in and the screen goes.
        QVERIFY(view.nextFrame());
        // The failed check leaves the focus on the button, so the server can be tried again with
        // one press. The walk up then passes each row in turn until the tabs.
        QCOMPARE(view.focusedName(), QString("signIn"));
        for (const char* row : {"field-3", "field-2", "field-1", "field-0", "tab-0"}) {
            view.tapKey(Qt::Key_Up);
            QCOMPARE(view.focusedName(), QString(row));
        }
        // Moving along the tabs changes only the focus. The mode changes with OK, which also
        // clears the old error.
        view.tapKey(Qt::Key_Right);
        QCOMPARE(view.focusedName(), QString("tab-1"));
        view.tapKey(Qt::Key_Return);
        QCOMPARE(login->mode(), 1);
        QCOMPARE(login->error(), QString());
        QVERIFY(view.nextFrame());
        view.tapKey(Qt::Key_Down);
        view.tapKey(Qt::Key_Down);
        // Rows are named after their field, not their place on the screen: the second row of this
        // form is field-4, the link.
        QCOMPARE(view.focusedName(), QString("field-4"));
        view.tapKey(Qt::Key_Return);
        typeAndNext(view, _provider->server.url() + "/list.m3u");
        // Types nothing: the guide may stay empty, and Return in this last box signs in.
        typeAndNext(view, "");
        QTRY_COMPARE(view.find("nav")->property("depth").toInt(), 1);
        QCOMPARE(_app->profileState()->active()->name, QString("My playlist"));
        // The stored account and the new one: adding does not replace what was there, it only
        // changes which one is active.
        QCOMPARE(_app->profileState()->profiles().size(), 2);
        QVERIFY(test::settle(*_app));
    }

    // The free lists by the keys on the pushed form.
    void freeListByKeys() {
        test::StateFixture::storeProfiles({test::demoProfile("A")});
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
        AppScope::install(_app.get());
        QuickScene view(pushedScene);
        QVERIFY(view.ok);
        QVERIFY(pushLogin(view));
        QTRY_COMPARE(view.focusedName(), QString("tab-0"));
        view.tapKey(Qt::Key_Right);
        view.tapKey(Qt::Key_Right);
        QCOMPARE(view.focusedName(), QString("tab-2"));
        view.tapKey(Qt::Key_Return);
        QVERIFY(view.nextFrame());
        // Down goes to one of the lists in the row below, and the test does not fix which. The
        // loop after it walks left to the first one, with at most four presses, so a broken walk
        // fails instead of running forever.
        view.tapKey(Qt::Key_Down);
        QVERIFY2(view.focusedName().startsWith("free-"), qPrintable(view.focusedName()));
        for (int i = 0; i < 4 && view.focusedName() != "free-0"; ++i)
            view.tapKey(Qt::Key_Left);
        QCOMPARE(view.focusedName(), QString("free-0"));
        // Up from the first row is the free channels' own tab; back down to the lists.
        view.tapKey(Qt::Key_Right);
        // Pressed from the second list, not the first, so Up has to find the selected tab and not
        // just the one straight above.
        view.tapKey(Qt::Key_Up);
        QCOMPARE(view.focusedName(), QString("tab-2"));
        view.tapKey(Qt::Key_Down);
        for (int i = 0; i < 4 && view.focusedName() != "free-0"; ++i)
            view.tapKey(Qt::Key_Left);
        QCOMPARE(view.focusedName(), QString("free-0"));
        // OK on a list adds it at once; this form has no field to fill in and no sign-in step.
        view.tapKey(Qt::Key_Return);
        QTRY_COMPARE(view.find("nav")->property("depth").toInt(), 1);
        QCOMPARE(_app->profileState()->active()->name, QString("Free · All countries"));
        QVERIFY(test::settle(*_app));
    }
};

// The class with Q_OBJECT stands in a .cpp and not in a header, so the generated .moc has to be
// included below it, or the program does not link.
QTEST_MAIN(TestLoginScreen)
#include "test_login_screen.moc"
