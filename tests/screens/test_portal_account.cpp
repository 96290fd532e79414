// A portal account on the add-account screen: its tab by the keys on the first run, its
// checks and their messages over a fake portal on 127.0.0.1, and what a phone sends.

#include "../state/state_fixture.h"
#include "../ui/quick_fixture.h"
#include "state/app_scope.h"
#include "screens/account/account_check.h"
#include "screens/account/login_controller.h"
#include "support/fake_portal.h"

#include <QtTest>

using namespace kivo;
using kivo::test::QuickScene;

namespace {

// The smallest scene that can run the app's screens: it hands its Navigator to the Navigation
// singleton once loaded, and back keys reach nav through DesktopKeys.
const QByteArray rootScene = R"QML(
import QtQuick
import Kivo.App
import Kivo.Ui
DesktopKeys {
    onBack: nav.back()
    Navigator { id: nav; objectName: "nav"; anchors.fill: parent; focus: true
        initialRoute: Component { Root { objectName: "root" } } }
    Component.onCompleted: Navigation.navigator = nav
}
)QML";

// Runs the event loop until the controller is no longer busy, and gives false after 20 seconds. An
// idle controller passes at once, so call this after submit().
bool waitIdle(const LoginController& login) {
    return QTest::qWaitFor([&login] { return !login.busy(); }, 20000);
}

} // namespace

// Each test, and each data row, gets its own fixture, fake portal and app state from init(), so a
// profile added by one row is not counted by the next.
class TestPortalAccount : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StateFixture> _fixture;
    std::unique_ptr<test::FakePortal> _portal;
    std::unique_ptr<test::TestState> _app;

    // Fills one box of the entry screen and moves on. Waiting for the focus first keeps the keys
    // from going to the screen before it.
    static void typeAndNext(QuickScene& view, const QString& text) {
        QTRY_COMPARE(view.focusedName(), QString("entryInput"));
        for (const QChar c : text) {
            // Key code 0 means the event carries only its text, so any character can be typed
            // without mapping it to a Qt::Key.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view.window, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view.window, &release);
        }
        view.tapKey(Qt::Key_Return);
    }

private slots:
    void initTestCase() { test::setApplicationNames(); }

    void init() {
        _fixture = std::make_unique<test::StateFixture>();
        _portal = std::make_unique<test::FakePortal>();
        _portal->answerCatalogue();
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
    }

    // Takes the state out of the global scope before destroying it, so that AppScope never points
    // at a dead object; the rest goes in the reverse order of init(). Tests that installed nothing
    // pass through the same steps.
    void cleanup() {
        AppScope::install(nullptr);
        _app.reset();
        _portal.reset();
        _fixture.reset();
    }

    // First run: the Portal tab by the keys; the MAC box starts with the maker's part.
    void firstRunByKeys() {
        // Installed before the scene is built, since the QML is handed no state of its own.
        AppScope::install(_app.get());
        QuickScene view(rootScene);
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("tab-0"));
        QVERIFY(view.nextFrame());
        // Four steps to the right lead from tab-0 to tab-4.
        for (int i = 0; i < 4; ++i)
            view.tapKey(Qt::Key_Right);
        QCOMPARE(view.focusedName(), QString("tab-4"));
        QCOMPARE(view.find("tab-4")->property("label").toString(), QString("Portal"));
        view.tapKey(Qt::Key_Return);
        QVERIFY(view.nextFrame());
        auto* login = view.find("addAccount")->property("controller").value<LoginController*>();
        QVERIFY(login);
        QCOMPARE(login->mode(), LoginController::PortalMode);
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("field-0"));
        // The number in a field's name is not its place on the screen: portal mode shows three
        // fields, yet the MAC box is field-7.
        QCOMPARE(view.find("field-7")->findChild<QQuickItem*>("rowText")->property("text").toString(),
                 QString("00:1A:79:"));
        view.tapKey(Qt::Key_Return);
        typeAndNext(view, "Living room");
        typeAndNext(view, _portal->typedAddress());
        // The address box and the MAC box share the name entryInput, so the text is what shows
        // that the MAC box has come up with its prefix.
        QTRY_COMPARE(view.focusedName(), QString("entryInput"));
        QCOMPARE(view.focused()->property("text").toString(), QString("00:1A:79:"));
        // Only the second half is typed, after the prefix: "00:1A:79:" and "12:ab:cd" give
        // "00:1A:79:12:ab:cd", stored below with its letters still in lower case.
        typeAndNext(view, "12:ab:cd");
        QTRY_VERIFY(view.find("shell"));
        const std::optional<IptvProfile> active = _app->profileState()->active();
        QVERIFY(active);
        QCOMPARE(active->type, PlaylistProfileType::portal);
        QCOMPARE(active->name, QString("Living room"));
        QCOMPARE(active->macAddress, QString("00:1A:79:12:ab:cd"));
        QCOMPARE(_app->catalogState()->catalog().liveChannels.size(), 3);
        // The guide is looked up only after the state has settled, as it arrives later than the
        // channels.
        QVERIFY(test::settle(*_app));
        // The portal's own guide followed the load.
        QVERIFY(_app->catalogState()->catalog().guide.find("one.news"));
    }

    // Qt Test calls this before init(), when there is no portal yet, so rows write {portal} and
    // the test puts in the real address.
    void checksAndMessages_data() {
        QTest::addColumn<QString>("address"); // {portal}: the fake portal's
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QByteArray>("profile"); // get_profile's answer; empty: a known account
        QTest::addColumn<QString>("error");      // empty: added
        const QString mac = QString::fromLatin1(test::FakePortal::mac);
        QTest::newRow("no address") << " " << mac << QByteArray() << account::missingPortalMessage();
        QTest::newRow("no MAC") << "{portal}"
                                << "  " << QByteArray() << account::missingPortalMessage();
        // The prefix alone is not blank, so it gets past the missing-field message, but it has
        // three of the six pairs and fails the format check.
        QTest::newRow("only the maker's part") << "{portal}"
                                               << "00:1A:79:" << QByteArray()
                                               << "The MAC address is not one: it is six pairs of digits and "
                                                  "letters A to F, such as 00:1A:79:12:34:56.";
        // An answer with no account in it means an unknown MAC; the next row's answer has an id,
        // and its status of 1 reads as expired.
        QTest::newRow("unknown MAC") << "{portal}" << mac << QByteArray(R"({"js":{}})")
                                     << "This portal does not know the MAC address 00:1A:79:12:AB:CD.";
        QTest::newRow("expired") << "{portal}" << mac << QByteArray(R"({"js":{"id":"1","status":1}})")
                                 << "The portal account has expired.";
        QTest::newRow("added") << "{portal}" << mac << QByteArray() << "";
    }

    void checksAndMessages() {
        QFETCH(QString, address);
        QFETCH(QString, mac);
        QFETCH(QByteArray, profile);
        QFETCH(QString, error);
        // Replaces the portal's answer before submit() asks for it; rows with an empty profile
        // keep the fake's own answer, a known account.
        if (!profile.isEmpty())
            _portal->answer("get_profile", test::Reply{.body = profile});
        LoginController login;
        login.setState(_app.get());
        login.setMode(LoginController::PortalMode);
        QCOMPARE(login.visibleFields(),
                 (QList<LoginController::Field>{LoginController::NameField, LoginController::PortalField,
                                                LoginController::MacField}));
        // Rows without the placeholder, such as the blank address, go through unchanged.
        login.setText(LoginController::PortalField, address.replace("{portal}", _portal->typedAddress()));
        login.setText(LoginController::MacField, mac);
        login.submit();
        QVERIFY(waitIdle(login));
        QCOMPARE(login.error(), error);
        test::runSync(_app->flushed());
        // A refused account must leave nothing behind: no profile is stored when there is an
        // error, one when there is none.
        QCOMPARE(_app->profileState()->profiles().size(), error.isEmpty() ? 1 : 0);
        // No row fills in the name field, so the profile takes the default name.
        if (error.isEmpty())
            QCOMPARE(_app->profileState()->active()->name, QString("My portal"));
        QVERIFY(test::settle(*_app));
    }

    // Hands the controller the map a phone would send, with no network between. The server entry
    // belongs to another account type and must not end up in the profile.
    void fromPhone() {
        LoginController login;
        login.setState(_app.get());
        login.setMode(LoginController::PhoneMode);
        const QVariantMap details{{"type", "portal"},
                                  {"name", "From the phone"},
                                  {"portal", _portal->typedAddress()},
                                  {"mac", QString::fromLatin1(test::FakePortal::mac)},
                                  {"server", "http://ignored.example"}};
        // An empty optional means no error message, so the account was accepted.
        QCOMPARE(test::runSync(login._fromPhone(details)), std::optional<QString>());
        const std::optional<IptvProfile> active = _app->profileState()->active();
        QVERIFY(active);
        QCOMPARE(active->type, PlaylistProfileType::portal);
        // A portal profile keeps the portal's address in serverUrl, which is where the ignored
        // server value would show up if it were used.
        QCOMPARE(active->serverUrl, _portal->typedAddress());
        QCOMPARE(active->macAddress, QString::fromLatin1(test::FakePortal::mac));
        QVERIFY(test::settle(*_app));
        login.setMode(LoginController::XtreamMode);
    }
};

QTEST_MAIN(TestPortalAccount)
#include "test_portal_account.moc"
