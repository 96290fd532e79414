// The root chooser, the shell's rail and Back logic, and the catalogue status frame,
// driven by keys in a real (offscreen) window over a stand-in state object.

#include "../ui/quick_fixture.h"
#include "app/app_scope.h"

#include <QQmlEngine>
#include <QtTest>

using namespace kivo;
using kivo::test::QuickScene;

// The properties of the application state that these screens read.
class FakeState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int rootScreen MEMBER rootScreen NOTIFY changed)
    Q_PROPERTY(QString updateUrl MEMBER updateUrl NOTIFY changed)
    Q_PROPERTY(bool loading MEMBER loading NOTIFY changed)
    Q_PROPERTY(bool hasChannelsOrMovies MEMBER hasChannelsOrMovies NOTIFY changed)
    Q_PROPERTY(QString error MEMBER error NOTIFY changed)
public:
    int rootScreen = 0;
    QString updateUrl = QStringLiteral("https://kivo.example/get");
    bool loading = false;
    bool hasChannelsOrMovies = false;
    QString error;
    int loads = 0;
    Q_INVOKABLE void reloadCatalog() {
        ++loads;
        loading = true;
        error.clear();
        emit changed();
    }
    void set(int screen) {
        rootScreen = screen;
        emit changed();
    }
signals:
    void changed();
};

namespace {

const QByteArray rootScene = R"QML(
import QtQuick
import Kivo
DesktopKeys {
    onBack: nav.back()
    Navigator { id: nav; objectName: "nav"; anchors.fill: parent; focus: true
        initialRoute: Component { Root { objectName: "root" } } }
}
)QML";

const QByteArray shellScene = R"QML(
import QtQuick
import Kivo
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
            }
        }
    }
}
)QML";

const QByteArray navigatorScene = R"QML(
import QtQuick
import Kivo
DesktopKeys {
    function openSecond() { nav.push(second) }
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

QStringList visibleTexts(QQuickItem* item) {
    QStringList texts;
    if (!item->isVisible()) {
        return texts;
    }
    if (item->inherits("QQuickText")) {
        texts.append(item->property("text").toString());
    }
    for (QQuickItem* child : item->childItems()) {
        texts += visibleTexts(child);
    }
    return texts;
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void init() { AppScope::install(&state); }
    void cleanup() {
        AppScope::install(nullptr);
        state.rootScreen = 0;
        state.loading = false;
        state.hasChannelsOrMovies = false;
        state.error.clear();
        state.loads = 0;
    }

    void rootChooserFollowsTheState_data() {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("splash") << 0 << "splash" << QStringList{"Kivo"};
        QTest::newRow("update") << 1 << "update"
                                << QStringList{"Please update Kivo Player",
                                               "This version is no longer supported. Get the new one from "
                                               "Google Play or https://kivo.example/get"};
        QTest::newRow("first run") << 2 << "addAccount"
                                   << QStringList{"Welcome to Kivo Player",
                                                  "Enter the details your IPTV provider gave you."};
        QTest::newRow("shell") << 3 << "shell" << QStringList{"K", "Home"};
    }
    void rootChooserFollowsTheState() {
        QFETCH(int, screen);
        QFETCH(QString, name);
        QFETCH(QStringList, texts);
        QuickScene scene(rootScene);
        QVERIFY(scene.ok);
        auto* root = scene.find("root");
        QCOMPARE(root->property("current").value<QQuickItem*>()->objectName(), QString("splash"));
        state.set(screen);
        auto* shown = root->property("current").value<QQuickItem*>();
        QCOMPARE(shown->objectName(), name);
        QCOMPARE(visibleTexts(shown), texts);
        // Another notification with the same choice keeps the screen as it is.
        state.set(screen);
        QCOMPARE(root->property("current").value<QQuickItem*>(), shown);
    }

    void railFocusSwitchesPagesAndOkEntersThePage() {
        QuickScene scene(shellScene);
        QVERIFY(scene.ok);
        auto* shell = scene.find("shell");
        QTRY_COMPARE(scene.focusedName(), QString("rail-Home"));
        QCOMPARE(shell->property("currentIndex").toInt(), 1);
        const int builtAtStart = scene.root->property("pagesBuilt").toInt();

        scene.tapKey(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QString("rail-Live TV"));
        QCOMPARE(shell->property("currentIndex").toInt(), 2);
        scene.tapKey(Qt::Key_Up);
        QCOMPARE(shell->property("currentIndex").toInt(), 1);
        QCOMPARE(scene.root->property("pagesBuilt").toInt(), builtAtStart + 2);

        // OK moves into the page (its nearest tile on the right) without changing it.
        scene.tapKey(Qt::Key_Return);
        QCOMPARE(scene.focusedName(), QString("p1"));
        QCOMPARE(shell->property("currentIndex").toInt(), 1);
        scene.tapKey(Qt::Key_Up);
        QCOMPARE(scene.focusedName(), QString("p0"));
        // Left from the page returns to the rail's nearest button, which switches the page.
        scene.tapKey(Qt::Key_Left);
        QVERIFY(scene.focusedName().startsWith("rail-"));

        // A tap on a rail button switches to its page.
        auto* settings = scene.find("rail-Settings");
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, settings->mapToScene(QPointF(26, 26)).toPoint());
        QCOMPARE(shell->property("currentIndex").toInt(), 6);
        QCOMPARE(scene.focusedName(), QString("rail-Settings"));
    }

    void backWalksToTheRailThenToTheExitDialog() {
        QuickScene scene(shellScene);
        QVERIFY(scene.ok);
        QSignalSpy quit(&scene.engine, &QQmlEngine::quit);
        auto* shell = scene.find("shell");
        auto* dialog = shell->property("exitDialog").value<QQuickItem*>();
        QTRY_COMPARE(scene.focusedName(), QString("rail-Home"));
        scene.tapKey(Qt::Key_Down);
        scene.tapKey(Qt::Key_Return);
        QCOMPARE(scene.focusedName(), QString("p1"));

        scene.tapKey(Qt::Key_Escape);
        QCOMPARE(scene.focusedName(), QString("rail-Live TV"));
        QCOMPARE(shell->property("currentIndex").toInt(), 2);
        QVERIFY(!dialog->isVisible());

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
        scene.tapKey(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QString("other"));
        // On the first screen the pointer back button takes no space and Back does nothing.
        auto* back1 = scene.find("back1");
        QVERIFY(!back1->isVisible());
        QCOMPARE(back1->implicitWidth(), 0.0);
        scene.tapKey(Qt::Key_Escape);
        QCOMPARE(scene.find("nav")->property("depth").toInt(), 1);

        QMetaObject::invokeMethod(scene.root.get(), "openSecond");
        QTRY_COMPARE(scene.focusedName(), QString("second"));
        // The route below is out of reach of the arrows.
        scene.tapKey(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QString("second"));
        auto* back2 = scene.find("back2");
        QVERIFY(back2->isVisible());
        QCOMPARE(back2->implicitWidth(), 44.0);
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, back2->mapToScene(QPointF(22, 22)).toPoint());
        QCOMPARE(scene.find("nav")->property("depth").toInt(), 1);
        QTRY_COMPARE(scene.focusedName(), QString("other"));

        QMetaObject::invokeMethod(scene.root.get(), "openSecond");
        QTRY_COMPARE(scene.focusedName(), QString("second"));
        scene.tapKey(Qt::Key_Backspace);
        QTRY_COMPARE(scene.focusedName(), QString("other"));
    }

    void catalogStatusShowsLoadingErrorOrContent() {
        QuickScene scene(R"QML(
import QtQuick
import Kivo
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
        QCOMPARE(visibleTexts(status), QStringList{"the page"});

        state.loading = true;
        emit state.changed();
        QCOMPARE(visibleTexts(status), QStringList{"Loading your channels…"});
        // A reload over a filled catalogue keeps the content.
        state.hasChannelsOrMovies = true;
        emit state.changed();
        QCOMPARE(visibleTexts(status), QStringList{"the page"});

        state.loading = false;
        state.hasChannelsOrMovies = false;
        state.error = QStringLiteral("Login failed: check the username and password.");
        emit state.changed();
        QCOMPARE(visibleTexts(status),
                 (QStringList{"Login failed: check the username and password.", "Try again"}));
        QTRY_COMPARE(scene.focusedName(), QString("tryAgain"));
        scene.tapKey(Qt::Key_Return);
        QCOMPARE(state.loads, 1);
        QCOMPARE(visibleTexts(status), QStringList{"Loading your channels…"});
    }

private:
    FakeState state;
};

QTEST_MAIN(TestShell)
#include "test_shell.moc"
