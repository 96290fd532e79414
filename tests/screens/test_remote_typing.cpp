// A remote is enough: the whole Xtream account typed on the on-screen keyboard with the
// arrows and OK alone, on the first-run screen, against a provider on 127.0.0.1. Run
// under Xvfb too (test_remote_typing_xvfb), where it leaves screenshots of the keyboard
// in KIVO_SCREENSHOT_DIR.

#include "../ui/keyboard_walker.h"
#include "../ui/quick_fixture.h"
#include "state/app_scope.h"
#include "page_fixture.h"
#include "screens/account/login_controller.h"
#include "support/test_http_server.h"

#include <QtTest>
#include <httplib.h>

using namespace kivo;
using kivo::test::KeyboardWalker;
using kivo::test::QuickScene;

namespace {

void screenshot(QuickScene& view, const QString& name) {
    const QString dir = qEnvironmentVariable("KIVO_SCREENSHOT_DIR");
    if (dir.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        return;
    }
    QVERIFY(view.nextFrame());
    qInfo() << name << "focus on" << view.focusedName();
    QVERIFY(view.window.grabWindow().save(dir + '/' + name + ".png"));
}

} // namespace

class TestRemoteTyping : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StateFixture> _fixture;
    std::unique_ptr<test::TestState> _app;
    std::unique_ptr<test::TestHttpServer> _provider;

private slots:
    void initTestCase() { test::setApplicationNames(); }

    void init() {
        _fixture = std::make_unique<test::StateFixture>();
        _provider = std::make_unique<test::TestHttpServer>();
        _provider->route("/player_api.php", [](const httplib::Request& request) {
            const bool known = request.get_param_value("username") == "kivo_user" &&
                               request.get_param_value("password") == "S3cretPass";
            if (!request.has_param("action"))
                return test::Reply{.body =
                                       known ? R"({"user_info":{"auth":1}})" : R"({"user_info":{"auth":0}})"};
            if (request.get_param_value("action") == "get_live_streams")
                return test::Reply{.body = R"([{"stream_id":"1","name":"One","category_id":"1"}])"};
            return test::Reply{.body = "[]"};
        });
        _provider->route("/xmltv.php", test::Reply{.body = "<tv/>", .contentType = "application/xml"});
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
    }

    void cleanup() {
        AppScope::install(nullptr);
        _app.reset();
        _provider.reset();
        _fixture.reset();
    }

    void xtreamAccountByTheRemoteAlone_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void xtreamAccountByTheRemoteAlone() {
        QFETCH(QSize, size);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        AppScope::install(_app.get());
        QuickScene view(test::rootScene, size);
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("tab-0"));
        QVERIFY(view.nextFrame());
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("field-0"));
        view.tapKey(Qt::Key_Return);

        KeyboardWalker keys(view);
        // Each box opens with the focus in its text; Down enters the keys under it.
        const auto intoTheKeys = [&view] {
            QTRY_COMPARE(view.focusedName(), QString("entryInput"));
            QVERIFY(view.nextFrame());
            view.tapKey(Qt::Key_Down);
            QCOMPARE(view.focusedName(), QString("key-0-0"));
        };
        intoTheKeys();
        if (QTest::currentTestFailed())
            return;
        screenshot(view, "keyboard-" + tag + "-name");
        QVERIFY(keys.typeText("Den"));
        // The focus stays on the key pressed, and on Shift and the page keys when they
        // relabel the keys, so that a second OK undoes them.
        QCOMPARE(view.focused(), keys.keyShowing("n"));
        QVERIFY(keys.press("Shift"));
        QCOMPARE(view.focused(), keys.keyShowing("Shift"));
        QVERIFY(keys.press("Shift"));
        QVERIFY(keys.press("&123"));
        QCOMPARE(view.focused(), keys.keyShowing("abc"));
        QVERIFY(keys.press("abc"));
        QCOMPARE(view.focused(), keys.keyShowing("&123"));
        // A slip mended with the cursor keys and Delete: "Dxen" becomes "Den" again.
        QVERIFY(keys.typeKeys({"◀", "◀", "x", "Delete", "▶", "▶"}));
        QCOMPARE(view.find("entryInput")->property("text").toString(), QString("Den"));
        QVERIFY(keys.press("done"));

        intoTheKeys();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.typeKeys({"http://"}));
        QVERIFY(keys.typeText("127.0.0.1"));
        QVERIFY(keys.typeKeys({":"}));
        QVERIFY(keys.typeText(QString::number(_provider->port())));
        QCOMPARE(view.find("entryInput")->property("text").toString(), _provider->url());
        screenshot(view, "keyboard-" + tag + "-server");
        QVERIFY(keys.press("done"));

        intoTheKeys();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.typeText("kivo_user"));
        QVERIFY(keys.press("done"));

        intoTheKeys();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.typeText("S3cretPass"));
        // The password shows as dots while it is typed.
        QCOMPARE(view.find("entryInput")->property("displayText").toString(), QString(10, QChar(0x2022)));
        screenshot(view, "keyboard-" + tag + "-password");
        QVERIFY(keys.press("done"));

        // Done on the last box signs in; the root shows the shell.
        QTRY_VERIFY_WITH_TIMEOUT(view.find("shell"), 20000);
        QVERIFY(_app->profileState()->active());
        QCOMPARE(_app->profileState()->active()->name, QString("Den"));
        QCOMPARE(_app->profileState()->active()->serverUrl, _provider->url());
        QCOMPARE(_app->profileState()->active()->username, QString("kivo_user"));
        QCOMPARE(_app->profileState()->active()->password, QString("S3cretPass"));
        qInfo("typed with %d arrow presses and %d OK presses", keys.steps, keys.presses);
        QVERIFY(test::settle(*_app));
    }

    // A physical keyboard: a letter typed while a key of the on-screen keyboard holds the
    // focus goes into the field, the keys hide and stay hidden on the next field, where
    // typing and Backspace work as ever.
    void aPhysicalKeyboardHidesTheKeys() {
        AppScope::install(_app.get());
        QuickScene view(test::rootScene);
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("tab-0"));
        QVERIFY(view.nextFrame());
        view.tapKey(Qt::Key_Down);
        view.tapKey(Qt::Key_Return);
        QTRY_COMPARE(view.focusedName(), QString("entryInput"));
        QVERIFY(view.nextFrame());
        QVERIFY(view.find("onScreenKeyboard")->isVisible());
        view.tapKey(Qt::Key_Down);
        QVERIFY(view.focusedName().startsWith("key-"));

        QTest::keyClick(&view.window, 'z');
        QCOMPARE(view.focusedName(), QString("entryInput"));
        QCOMPARE(view.focused()->property("text").toString(), QString("z"));
        QVERIFY(!view.find("onScreenKeyboard")->isVisible());
        QVERIFY(view.find("addAccount")->property("editingField").toBool());
        QTest::keyClick(&view.window, 'y');
        QTest::keyClick(&view.window, Qt::Key_Backspace);
        QCOMPARE(view.focused()->property("text").toString(), QString("z"));

        view.tapKey(Qt::Key_Return);
        QTRY_COMPARE(view.focusedName(), QString("entryInput"));
        QVERIFY(!view.find("onScreenKeyboard")->isVisible());
        QTest::keyClick(&view.window, 'h');
        QCOMPARE(view.focused()->property("text").toString(), QString("h"));
        auto* login = view.find("addAccount")->property("controller").value<LoginController*>();
        QCOMPARE(login->text(LoginController::NameField), QString("z"));
    }

    // Back on the first screen, with no box open, asks "Leave Kivo Player?" as the shell
    // does: Stay (or Back) closes the question and the focus is where it was; Leave ends
    // the application.
    void backOnTheFirstScreenAsksToLeave() {
        AppScope::install(_app.get());
        QuickScene view(test::rootScene);
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("tab-0"));
        QVERIFY(view.nextFrame());
        auto* login = view.find("addAccount")->property("controller").value<LoginController*>();
        QSignalSpy leaving(login, &LoginController::exitRequested);

        view.tapKey(Qt::Key_Escape);
        QTRY_COMPARE(view.focusedName(), QString("stay"));
        QVERIFY(login->exitDialogOpen());
        view.tapKey(Qt::Key_Return);
        QTRY_COMPARE(view.focusedName(), QString("tab-0"));
        QVERIFY(!login->exitDialogOpen());

        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("field-0"));
        view.tapKey(Qt::Key_Escape);
        QTRY_COMPARE(view.focusedName(), QString("stay"));
        view.tapKey(Qt::Key_Escape);
        QTRY_COMPARE(view.focusedName(), QString("field-0"));
        QVERIFY(!login->exitDialogOpen());
        QCOMPARE(leaving.count(), 0);

        view.tapKey(Qt::Key_Escape);
        QTRY_COMPARE(view.focusedName(), QString("stay"));
        view.tapKey(Qt::Key_Right);
        QCOMPARE(view.focusedName(), QString("leave"));
        view.tapKey(Qt::Key_Return);
        QCOMPARE(leaving.count(), 1);
        QVERIFY(view.find("addAccount"));
    }
};

QTEST_MAIN(TestRemoteTyping)
#include "test_remote_typing.moc"
