// Scroll positions per category: a list scrolled in one category, left for another and
// come back to, shows the rows where it was left; a page built again finds them too.

#include "../ui/quick_fixture.h"
#include "screens/common/scroll_memory.h"

#include <QtTest>

using namespace kivo;
using kivo::test::QuickScene;

namespace {

// A list whose rows depend on the category, as the pages' filtered lists do: the
// category is announced first, then the rows change (as the page controllers do).
const QByteArray scene = R"QML(
import QtQuick
import Kivo.Screens.Common
Item {
    property alias view: list
    property alias keeper: keeper
    property int category: 0
    function pick(c) { category = c; list.model = c === 0 ? 200 : 150; }
    property ScrollMemory shared: ScrollMemory {}
    ScrollKeeper { id: keeper; view: list; memory: shared; key: "live-" + category }
    ListView {
        id: list
        width: 300; height: 400
        model: 200
        delegate: Rectangle { width: 300; height: 50 }
    }
}
)QML";

void pick(QuickScene& view, int category) {
    QMetaObject::invokeMethod(view.root.get(), "pick", Q_ARG(QVariant, category));
}

} // namespace

class TestScrollKeeper : public QObject {
    Q_OBJECT
private slots:
    void eachCategoryKeepsItsOffset() {
        QuickScene view(scene, {300, 400});
        QVERIFY(view.ok);
        QQuickItem* list = view.root->property("view").value<QQuickItem*>();
        QVERIFY(view.nextFrame());
        list->setProperty("contentY", 2000);
        QVERIFY(view.nextFrame());

        pick(view, 1);
        QVERIFY(view.nextFrame());
        QCOMPARE(list->property("contentY").toDouble(), 0.0);
        list->setProperty("contentY", 700);
        QVERIFY(view.nextFrame());

        pick(view, 0);
        QVERIFY(view.nextFrame());
        QCOMPARE(list->property("contentY").toDouble(), 2000.0);
        pick(view, 1);
        QVERIFY(view.nextFrame());
        QCOMPARE(list->property("contentY").toDouble(), 700.0);

        // The keeper goes with its page; the memory stays with the shell.
        auto* memory = view.root->property("shared").value<ScrollMemory*>();
        QVERIFY(memory);
        list->setProperty("contentY", 300);
        delete view.root->property("keeper").value<QObject*>();
        QCOMPARE(memory->position("live-1"), 300.0);
        QCOMPARE(memory->position("live-0"), 2000.0);
        QCOMPARE(memory->position("live-7"), 0.0);
    }
};

QTEST_MAIN(TestScrollKeeper)
#include "test_scroll_keeper.moc"
