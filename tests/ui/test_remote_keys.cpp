// RemoteKeys on a view: the remote keys that reach it go to a QML handler first, then to
// its receiver (a controller), and travel on when neither consumes them.

#include "quick_fixture.h"
#include "ui/remote_keys.h"

#include <QMetaEnum>
#include <QtTest>

using namespace kivo;
using kivo::test::QuickScene;

namespace {

// A controller that writes down what it receives and consumes the keys it is told to.
class Recorder : public QObject, public RemoteKeyReceiver {
    Q_OBJECT
    Q_INTERFACES(kivo::RemoteKeyReceiver)
public:
    bool remoteKey(RemoteKey key, KeyPhase phase) override {
        seen.append(QString::fromLatin1(QMetaEnum::fromType<RemoteKey>().valueToKey(int(key))) + ' ' +
                    QString::fromLatin1(QMetaEnum::fromType<KeyPhase>().valueToKey(int(phase))));
        return consumes.contains(key);
    }
    QStringList seen;
    QList<RemoteKey> consumes;
};

const QByteArray screenScene = R"QML(
import QtQuick
import Kivo.Ui
DesktopKeys {
    id: keys
    property QtObject receiver
    property var log: []
    property int backs: 0
    function note(what) { log = log.concat([what]) }
    onBack: backs++
    FocusScope {
        anchors.fill: parent
        focus: true
        RemoteKeys.receiver: keys.receiver
        RemoteKeys.onKey: event => {
            if (event.key === Remote.PlayPause) {
                keys.note("qml play/pause " + (event.phase === Remote.Press ? "press" : "other"));
                event.accepted = true;
            }
        }
        Column {
            Traversal.group: true
            FocusTile { objectName: "a"; width: 100; height: 60; autofocus: true
                onSelect: keys.note("select a") }
            FocusTile { objectName: "b"; width: 100; height: 60 }
        }
    }
}
)QML";

} // namespace

class TestRemoteKeys : public QObject {
    Q_OBJECT
private slots:
    void keysReachTheControllerAfterTheFocusedTile() {
        QuickScene scene(screenScene);
        QVERIFY(scene.ok);
        Recorder controller;
        scene.root->setProperty("receiver", QVariant::fromValue<QObject*>(&controller));
        QTRY_COMPARE(scene.focusedName(), QString("a"));

        // OK belongs to the focused tile.
        scene.tapKey(Qt::Key_Return);
        QCOMPARE(scene.root->property("log").toStringList(), QStringList{"select a"});
        QVERIFY(controller.seen.isEmpty());

        // An arrow the controller leaves alone travels on and moves the focus; the X11
        // repeat reaches it once, as a repeat.
        scene.press(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QString("b"));
        scene.repeat(Qt::Key_Down);
        scene.release(Qt::Key_Down);
        QCOMPARE(controller.seen, (QStringList{"Down Press", "Down Repeat", "Down Release"}));

        // A key the controller consumes goes no further.
        controller.seen.clear();
        controller.consumes = {RemoteKey::Up, RemoteKey::Back};
        scene.tapKey(Qt::Key_Up);
        scene.tapKey(Qt::Key_Escape);
        QCOMPARE(scene.focusedName(), QString("b"));
        QCOMPARE(scene.root->property("backs").toInt(), 0);
        QCOMPARE(controller.seen, (QStringList{"Up Press", "Up Release", "Back Press", "Back Release"}));

        // Left alone, Back reaches the root and asks the navigator.
        controller.consumes.clear();
        scene.tapKey(Qt::Key_Back);
        QCOMPARE(scene.root->property("backs").toInt(), 1);

        // The QML handler comes first; what it accepts never reaches the controller. Keys
        // that are no remote keys reach neither.
        controller.seen.clear();
        scene.tapKey(Qt::Key_MediaTogglePlayPause);
        scene.tapKey(Qt::Key_A);
        QCOMPARE(scene.root->property("log").toStringList(),
                 (QStringList{"select a", "qml play/pause press", "qml play/pause other"}));
        QVERIFY(controller.seen.isEmpty());

        // A controller that goes away leaves the keys to travel on.
        scene.root->setProperty("receiver", QVariant::fromValue<QObject*>(nullptr));
        scene.tapKey(Qt::Key_Up);
        QCOMPARE(scene.focusedName(), QString("a"));
    }
};

QTEST_MAIN(TestRemoteKeys)
#include "test_remote_keys.moc"
