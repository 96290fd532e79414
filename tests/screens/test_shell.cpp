// The root chooser, the shell's rail and Back logic, and the catalogue status frame,
// driven by keys in a real (offscreen) window over a real state on a temporary database.

#include "../state/state_fixture.h"
#include "../ui/quick_fixture.h"
#include "state/app_scope.h"
#include "support/test_http_server.h"

#include <QQmlEngine>
#include <QtTest>
#include <atomic>

using namespace kivo;
using kivo::test::QuickScene;

namespace {

// Back travels from DesktopKeys to the navigator, whose only route is Root. The tests find items
// by objectName, so the names set here must match the ones they look up.
const QByteArray rootScene = R"QML(
import QtQuick
import Kivo.App
import Kivo.Ui
DesktopKeys {
    onBack: nav.back()
    Navigator { id: nav; objectName: "nav"; anchors.fill: parent; focus: true
        initialRoute: Component { Root { objectName: "root" } } }
}
)QML";

// pageOverride puts the same test page behind every rail button, so these tests need no catalogue.
// Each construction of the page raises pagesBuilt. The four tiles are 100 high and 10 apart from y
// 40, so p0 starts at 40 and p3 at 370, ending at 470; the tests rely on where they lie relative
// to the rail buttons.
const QByteArray shellScene = R"QML(
import QtQuick
import Kivo.Screens.Shell
import Kivo.Ui
DesktopKeys {
    property int pagesBuilt: 0
    onBack: nav.back()
    Navigator { id: nav; anchors.fill: parent; focus: true
        initialRoute: Component { Shell { objectName: "shell"; pageOverride: testPage } } }
    Component {
        id: testPage
        Item {
            objectName: "page"
            Component.onCompleted: pagesBuilt++
            Column {
                x: 40; y: 40; spacing: 10
                Traversal.group: true
                FocusTile { objectName: "p0"; width: 200; height: 100 }
                FocusTile { objectName: "p1"; width: 200; height: 100 }
                FocusTile { objectName: "p2"; width: 200; height: 100 }
                FocusTile { objectName: "p3"; width: 200; height: 100 }
            }
        }
    }
}
)QML";

// Two routes with the same layout, each with its own autofocus tile and pointer back button. The
// extra tile "other" lets a test tell a restored focus from a fresh autofocus.
// Navigation.navigator is set by hand once the scene is complete, which the other two scenes do
// not do.
const QByteArray navigatorScene = R"QML(
import QtQuick
import Kivo.Ui
DesktopKeys {
    function openSecond() { nav.pushComponent(second) }
    onBack: nav.back()
    Navigator { id: nav; objectName: "nav"; anchors.fill: parent; focus: true
        initialRoute: Component { Item {
            PointerBackButton { objectName: "back1" }
            FocusTile { objectName: "first"; y: 100; width: 100; height: 50; autofocus: true }
            FocusTile { objectName: "other"; y: 200; width: 100; height: 50 }
        } } }
    Component { id: second; Item {
        PointerBackButton { objectName: "back2" }
        FocusTile { objectName: "second"; y: 100; width: 100; height: 50; autofocus: true }
    } }
    Component.onCompleted: Navigation.navigator = nav
}
)QML";

// Collects the texts under an item depth first, the parent before its children and siblings in
// childItems order. Comparisons against whole lists therefore depend on the order of the items in
// the QML.
QStringList visibleTexts(QQuickItem* item) {
    QStringList texts;
    // A hidden item ends the walk for its whole subtree, so a closed dialog or a hidden page adds
    // nothing to the list.
    if (!item->isVisible()) {
        return texts;
    }
    // The class is matched by name because QQuickText is declared only in Qt's private headers.
    // Text typed into input fields is not collected, since those are other classes.
    if (item->inherits("QQuickText")) {
        texts.append(item->property("text").toString());
    }
    for (QQuickItem* child : item->childItems()) {
        texts += visibleTexts(child);
    }
    return texts;
}

} // namespace

// Every test gets a new fixture and state from init(), and builds its own scene as a local, so the
// scene is gone before cleanup() takes the state away. Slots ending in _data feed their rows to
// the slot of the same name.
class TestShell : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setApplicationNames(); }
    void init() {
        // The fixture must exist before the state, and the state must be installed before a test
        // loads its QML. AppScope gets a plain pointer; the test object remains the owner.
        fixture = std::make_unique<test::StateFixture>();
        state = std::make_unique<test::TestState>();
        AppScope::install(state.get());
    }
    void cleanup() {
        // The reverse of init(): the scope lets go first, so that it never points to a destroyed
        // state, and the fixture goes last because the state was made on top of it.
        AppScope::install(nullptr);
        state.reset();
        fixture.reset();
    }

    void rootChooserFollowsTheState_data() {
        // The number serves only to tell the splash row (0), which skips the start-up, from the
        // rest. The texts are the full list for splash and update, but only the beginning of it
        // for the other two rows.
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("splash") << 0 << "splash" << QStringList{"Kivo"};
        QTest::newRow("update") << 1 << "update"
                                << QStringList{"Please update Kivo Player",
                                               "This version is no longer supported. Download the new "
                                               "version from https://kivo.example/get"};
        QTest::newRow("first run") << 2 << "addAccount"
                                   << QStringList{"Welcome to Kivo Player",
                                                  "Enter the details your IPTV provider gave you."};
        QTest::newRow("shell") << 3 << "shell" << QStringList{"K"};
    }
    void rootChooserFollowsTheState() {
        QFETCH(int, screen);
        QFETCH(QString, name);
        QFETCH(QStringList, texts);
        // What the state finds at start-up decides the screen.
        if (name == "update")
            test::StateFixture::storePreference(
                Preferences::remoteConfigKey, "{\"minBuild\":5,\"updateUrl\":\"https://kivo.example/get\"}");
        // A stored profile is all that separates this row from "first run", which stores nothing
        // and so ends on the add-account screen.
        if (name == "shell")
            test::StateFixture::storeProfiles({test::demoProfile("1")});
        QuickScene scene(rootScene);
        QVERIFY(scene.ok);
        auto* root = scene.find("root");
        // The stored data has not been read yet, so each row begins on the splash, whatever was
        // stored above.
        QCOMPARE(root->property("current").value<QQuickItem*>()->objectName(), QString("splash"));
        // The checks below do not wait, so the start-up has to be finished when this call returns.
        if (screen != 0)
            test::runSync(state->init());
        auto* shown = root->property("current").value<QQuickItem*>();
        QCOMPARE(shown->objectName(), name);
        QStringList shownTexts = visibleTexts(shown);
        // The shell's rail comes first; its page shows whatever the catalogue holds by now.
        // The add-account screen's title and line come before its tabs and fields.
        if (name == "shell" || name == "addAccount")
            shownTexts = shownTexts.mid(0, texts.size());
        QCOMPARE(shownTexts, texts);
        // Another notification with the same choice keeps the screen as it is.
        state->preferences()->setSubtitleScale(1.5);
        // Compares the pointer, not the name: a screen that was rebuilt under the same name would
        // lose its focus and input, and must fail here.
        QCOMPARE(root->property("current").value<QQuickItem*>(), shown);
    }

    void railFocusSwitchesPagesAndOkEntersThePage() {
        QuickScene scene(shellScene);
        QVERIFY(scene.ok);
        auto* shell = scene.find("shell");
        // The focus may settle only after the scene has loaded, hence the retrying check. Later
        // steps follow a key press and are compared at once.
        QTRY_COMPARE(scene.focusedName(), QString("rail-Home"));
        QCOMPARE(shell->property("currentIndex").toInt(), 1);
        // Counted relative to the start, so the test does not depend on how many builds the first
        // display takes.
        const int builtAtStart = scene.root->property("pagesBuilt").toInt();

        scene.tapKey(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QString("rail-Live TV"));
        QCOMPARE(shell->property("currentIndex").toInt(), 2);
        scene.tapKey(Qt::Key_Up);
        QCOMPARE(shell->property("currentIndex").toInt(), 1);
        // Down and Up make two builds: going back to Home builds its page again instead of
        // bringing the earlier one back.
        QCOMPARE(scene.root->property("pagesBuilt").toInt(), builtAtStart + 2);

        // OK moves into the page (its nearest tile on the right) without changing it.
        scene.tapKey(Qt::Key_Return);
        QCOMPARE(scene.focusedName(), QString("p1"));
        QCOMPARE(shell->property("currentIndex").toInt(), 1);
        scene.tapKey(Qt::Key_Up);
        QCOMPARE(scene.focusedName(), QString("p0"));
        // Left from anywhere in the page returns to the page's own rail button, never to
        // the one beside the focused tile, which would switch the page.
        for (const char* tile : {"p0", "p3"}) {
            // The top and bottom tiles are the ones that lie beside different rail buttons, so a
            // purely geometric move to the left would show up here.
            scene.find(tile)->forceActiveFocus();
            scene.tapKey(Qt::Key_Left);
            QCOMPARE(scene.focusedName(), QString("rail-Home"));
            QCOMPARE(shell->property("currentIndex").toInt(), 1);
        }

        // A tap on a rail button switches to its page.
        auto* settings = scene.find("rail-Settings");
        // The click needs window coordinates, so a point inside the button is mapped to the scene
        // first.
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, settings->mapToScene(QPointF(26, 26)).toPoint());
        QCOMPARE(shell->property("currentIndex").toInt(), 7); // after the Guide
        QCOMPARE(scene.focusedName(), QString("rail-Settings"));
    }

    // Down below a page's last tile keeps the focus there: it never drops onto the rail
    // button below, where the next Down would switch the page. Only Left leaves a page.
    void arrowsLeaveAPageOnlyByLeft_data() {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<int>("key");
        QTest::newRow("down from the last tile") << "p3" << int(Qt::Key_Down);
        QTest::newRow("up from the first tile") << "p0" << int(Qt::Key_Up);
        QTest::newRow("right from the last tile") << "p3" << int(Qt::Key_Right);
    }
    void arrowsLeaveAPageOnlyByLeft() {
        QFETCH(QString, tile);
        QFETCH(int, key);
        QuickScene scene(shellScene);
        QVERIFY(scene.ok);
        auto* shell = scene.find("shell");
        QTRY_COMPARE(scene.focusedName(), QString("rail-Home"));
        // The page's last tile lies above the rail's Settings button.
        QVERIFY(scene.find("p3")->mapToScene(QPointF(0, 100)).y() < scene.find("rail-Settings")->mapToScene({}).y());
        scene.find(tile)->forceActiveFocus();
        // Three presses, because a first press might only move the focus to an in-between item and
        // a later one switch the page.
        for (int i = 0; i < 3; ++i) {
            scene.tapKey(key);
            QCOMPARE(scene.focusedName(), tile);
            QCOMPARE(shell->property("currentIndex").toInt(), 1);
        }
        // Left must still work after the blocked presses, and it leads to the button of the page
        // shown.
        scene.tapKey(Qt::Key_Left);
        QCOMPARE(scene.focusedName(), QString("rail-Home"));
    }

    void backWalksToTheRailThenToTheExitDialog() {
        QuickScene scene(shellScene);
        QVERIFY(scene.ok);
        // Leaving is observed as the engine's quit signal, which the spy counts.
        QSignalSpy quit(&scene.engine, &QQmlEngine::quit);
        auto* shell = scene.find("shell");
        auto* dialog = shell->property("exitDialog").value<QQuickItem*>();
        QTRY_COMPARE(scene.focusedName(), QString("rail-Home"));
        // Moving to Live TV first makes the later checks meaningful: Back has to return to the
        // button of the current page, not to Home, where the focus began.
        scene.tapKey(Qt::Key_Down);
        scene.tapKey(Qt::Key_Return);
        QCOMPARE(scene.focusedName(), QString("p1"));

        scene.tapKey(Qt::Key_Escape);
        QCOMPARE(scene.focusedName(), QString("rail-Live TV"));
        QCOMPARE(shell->property("currentIndex").toInt(), 2);
        QVERIFY(!dialog->isVisible());

        // Backspace and Escape both count as Back; the test mixes them on purpose of covering
        // both. From the rail, Back opens the dialog, with the focus on "stay", so an immediate OK
        // keeps the application open.
        scene.tapKey(Qt::Key_Backspace);
        QVERIFY(dialog->isVisible());
        QCOMPARE(scene.focusedName(), QString("stay"));
        QVERIFY(visibleTexts(dialog).contains("Leave Kivo Player?"));
        // The dialog keeps the focus: arrows stay among its buttons.
        scene.tapKey(Qt::Key_Left);
        scene.tapKey(Qt::Key_Up);
        QCOMPARE(scene.focusedName(), QString("stay"));

        scene.tapKey(Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(scene.focusedName(), QString("rail-Live TV"));

        // Back inside the dialog answers nothing.
        scene.tapKey(Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        scene.tapKey(Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(scene.focusedName(), QString("rail-Live TV"));
        // Two closings so far without a quit, so the single one counted at the end can come only
        // from "leave".
        QCOMPARE(quit.count(), 0);

        scene.tapKey(Qt::Key_Escape);
        scene.tapKey(Qt::Key_Right);
        QCOMPARE(scene.focusedName(), QString("leave"));
        scene.tapKey(Qt::Key_Return);
        QCOMPARE(quit.count(), 1);
    }

    void routesKeepTheirFocusAndPointerBackPops() {
        QuickScene scene(navigatorScene);
        QVERIFY(scene.ok);
        QTRY_COMPARE(scene.focusedName(), QString("first"));
        // Leaves the autofocus tile, so that returning to this route later shows whether its last
        // focus was kept ("other") or autofocus ran again ("first").
        scene.tapKey(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QString("other"));
        // On the first screen the pointer back button takes no space and Back does nothing.
        auto* back1 = scene.find("back1");
        QVERIFY(!back1->isVisible());
        QCOMPARE(back1->implicitWidth(), 0.0);
        scene.tapKey(Qt::Key_Escape);
        // The first route is never popped: the depth stays at 1.
        QCOMPARE(scene.find("nav")->property("depth").toInt(), 1);

        QMetaObject::invokeMethod(scene.root.get(), "openSecond");
        QTRY_COMPARE(scene.focusedName(), QString("second"));
        // The route below is out of reach of the arrows.
        scene.tapKey(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QString("second"));
        auto* back2 = scene.find("back2");
        QVERIFY(back2->isVisible());
        QCOMPARE(back2->implicitWidth(), 44.0);
        // The button is 44 wide, so x 22 is its middle. The pop shows in the depth at once, while
        // the focus on the route below is waited for.
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, back2->mapToScene(QPointF(22, 22)).toPoint());
        QCOMPARE(scene.find("nav")->property("depth").toInt(), 1);
        QTRY_COMPARE(scene.focusedName(), QString("other"));

        // The same round trip again, this time popped by the key instead of the pointer.
        QMetaObject::invokeMethod(scene.root.get(), "openSecond");
        QTRY_COMPARE(scene.focusedName(), QString("second"));
        scene.tapKey(Qt::Key_Backspace);
        QTRY_COMPARE(scene.focusedName(), QString("other"));
    }

    void catalogStatusShowsLoadingErrorOrContent() {
        QuickScene scene(R"QML(
import QtQuick
import Kivo.Screens.Shell
FocusScope {
    CatalogStatus {
        objectName: "status"
        anchors.fill: parent
        Text { text: "the page" }
    }
}
)QML");
        QVERIFY(scene.ok);
        auto* status = scene.find("status");
        // Before the state has started there is neither a load nor an error, so the content shows.
        QCOMPARE(visibleTexts(status), QStringList{"the page"});

        // A playlist account whose server fails at first.
        test::TestHttpServer server;
        // Atomic because the server runs the handler on another thread while the test changes the
        // value.
        std::atomic<int> playlistStatus{500};
        server.route("/list.m3u", [&playlistStatus](const httplib::Request&) {
            // The body stays the same for both statuses, so only the status decides between error
            // and content. The 300 ms delay keeps a load running long enough for the checks of the
            // loading text.
            return test::Reply{.status = playlistStatus.load(),
                               .body = "#EXTM3U\n#EXTINF:-1,One\nhttp://127.0.0.1:9/one.ts\n",
                               .contentType = "audio/x-mpegurl",
                               .delayMs = 300};
        });
        test::StateFixture::storeProfiles(
            {IptvProfile{.id = "1", .type = PlaylistProfileType::m3u, .m3uUrl = server.url("/list.m3u")}});
        state->start();
        QTRY_VERIFY(state->ready());
        // Ready does not mean loaded: the playlist reply is still being held back at this point.
        QCOMPARE(visibleTexts(status), QStringList{"Loading your channels…"});
        // The error shows once the whole load has ended (the user data is read after it).
        QTRY_VERIFY(state->catalogState()->error().has_value() && !state->catalogState()->loading());
        QCOMPARE(visibleTexts(status), (QStringList{*state->catalogState()->error(), "Try again"}));
        QTRY_COMPARE(scene.focusedName(), QString("tryAgain"));

        // The new status must be in place before OK presses "Try again", since that press starts
        // the next request.
        playlistStatus = 200;
        scene.tapKey(Qt::Key_Return);
        QVERIFY(state->catalogState()->loading());
        QCOMPARE(visibleTexts(status), QStringList{"Loading your channels…"});
        QTRY_VERIFY(!state->catalogState()->loading());
        // The playlist has a single #EXTINF entry, hence one live channel.
        QCOMPARE(state->catalogState()->catalog().liveChannels.size(), 1);
        QCOMPARE(visibleTexts(status), QStringList{"the page"});

        // A reload over a filled catalogue keeps the content.
        state->catalogState()->reload();
        QVERIFY(state->catalogState()->loading());
        QCOMPARE(visibleTexts(status), QStringList{"the page"});
        // The reload is still running here, so it has to settle before the server and the scene go
        // out of scope.
        QVERIFY(test::settle(*state));
    }

private:
    // Declared before the state, so that implicit destruction, which runs in reverse, also drops
    // the state first.
    std::unique_ptr<test::StateFixture> fixture;
    std::unique_ptr<test::TestState> state;
};

// Creates an application with GUI support, which the scenes' windows need.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
