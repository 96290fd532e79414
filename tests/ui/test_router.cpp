// The router: its route table and rail rows, the stack it owns (push, replace, pop, a
// route refused or not built), Back through the top route's handler, and the focus
// coming back to where the user left it, in a real (offscreen) window.

#include "quick_fixture.h"
#include "ui/navigation.h"
#include "ui/rail_model.h"
#include "ui/router.h"

#include <QAbstractItemModelTester>
#include <QMetaEnum>
#include <QtTest>

using namespace kivo;
using kivo::test::QuickScene;

namespace {

const QByteArray scene = R"QML(
import QtQuick
import Kivo.Ui
DesktopKeys {
    onBack: nav.back()
    Navigator { id: nav; objectName: "nav"; anchors.fill: parent; focus: true
        initialRoute: Component { Item {
            objectName: "first"
            FocusTile { objectName: "one"; y: 100; width: 100; height: 50; autofocus: true }
            FocusTile { objectName: "two"; y: 200; width: 100; height: 50 }
        } } }
    Component {
        id: second
        Item {
            objectName: "second"
            FocusTile { objectName: "three"; y: 100; width: 100; height: 50; autofocus: true }
        }
    }
    function pushSecond() { return nav.pushComponent(second) }
    Component.onCompleted: Navigation.navigator = nav
}
)QML";

// Takes Back or lets the route close, and counts the asks.
class Handler : public QObject, public BackHandler {
    Q_OBJECT
    Q_INTERFACES(kivo::BackHandler)
public:
    bool takes = true;
    int asked = 0;
    bool handleBack() override {
        ++asked;
        return takes;
    }
};

QList<RouteId> stackRoutes(const RouteStack& stack) {
    QList<RouteId> routes;
    for (int row = 0; row < stack.rowCount(); ++row)
        routes.append(stack.index(row).data(RouteStack::RouteRole).value<RouteId>());
    return routes;
}

QQuickItem* pushSecond(QuickScene& view) {
    QVariant route;
    QMetaObject::invokeMethod(view.root.get(), "pushSecond", Q_RETURN_ARG(QVariant, route));
    return qobject_cast<QQuickItem*>(route.value<QObject*>());
}

} // namespace

class TestRouter : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Navigation::instance()->setNavigator(nullptr); }

    // Every route has one row, and its file builds: a moved or misspelt file fails here
    // rather than when the user opens the screen.
    void everyRouteHasOneRowAndItsFileLoads() {
        const QMetaEnum routes = QMetaEnum::fromType<RouteId>();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        AppScope::instance();
        for (int i = 0; i < routes.keyCount(); ++i) {
            const auto id = RouteId(routes.value(i));
            const auto rows = std::count_if(routeTable().begin(), routeTable().end(),
                                            [id](const RouteInfo& row) { return row.id == id; });
            QCOMPARE(rows, id == RouteId::Custom ? 0 : 1);
            if (id == RouteId::Custom)
                continue;
            QQmlComponent component(&engine, routeInfo(id)->source);
            QVERIFY2(component.isReady(), qPrintable(routes.key(i) + (": " + component.errorString())));
        }
    }

    void railRows() {
        RailModel rail;
        QAbstractItemModelTester tester(&rail, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList rows;
        for (int row = 0; row < rail.rowCount(); ++row) {
            const QModelIndex index = rail.index(row);
            const auto page = index.data(RailModel::PageRole).value<RouteId>();
            QCOMPARE(rail.rowOf(page), row);
            QCOMPARE(index.data(RailModel::SourceRole).toUrl(), routeInfo(page)->source);
            rows.append(QStringLiteral("%1 %2 %3 %4")
                            .arg(QMetaEnum::fromType<RouteId>().valueToKey(int(page)),
                                 index.data(RailModel::LabelRole).toString(),
                                 index.data(RailModel::IconRole).toString(),
                                 index.data(RailModel::KindRole).toString())
                            .trimmed());
        }
        QCOMPARE(rows,
                 (QStringList{"Search Search search", "Home Home home", "Live Live TV tv",
                              "Guide Guide guide", "Movies Movies film movie", "Series Series series series",
                              "Favorites Favorites heart", "Settings Settings gear"}));
        QCOMPARE(rail.rowOf(RouteId::Player), -1);
    }

    // The screens over the bottom route come and go; the one below takes the focus back
    // where the user left it.
    void pushReplaceAndPop() {
        QuickScene view(scene);
        QVERIFY(view.ok);
        auto* nav = view.find<Router>("nav");
        QCOMPARE(nav->depth(), 1);
        QTRY_COMPARE(view.focusedName(), QString("one"));
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("two"));

        QPointer<QQuickItem> login = nav->push(RouteId::Login, {{"firstRun", false}});
        QVERIFY(login);
        QCOMPARE(login->objectName(), QString("loginScreen"));
        QCOMPARE(nav->currentRoute(), login.data());
        QCOMPARE(nav->currentRouteId(), RouteId::Login);
        QCOMPARE(stackRoutes(*nav->stack()), (QList<RouteId>{RouteId::Custom, RouteId::Login}));
        QCOMPARE(nav->stack()->index(1).data(RouteStack::PropertiesRole).toMap().value("firstRun"), false);
        QTRY_COMPARE(view.focusedName(), QString("tab-0"));
        QVERIFY(!view.find("first")->isVisible());

        // The new screen takes the old one's place on the stack, and its focus.
        QQuickItem* movie = nav->replace(RouteId::MovieDetails, {{"streamId", "7"}});
        QVERIFY(movie);
        QCOMPARE(movie->objectName(), QString("movieScreen"));
        QCOMPARE(movie->property("streamId").toString(), QString("7"));
        QCOMPARE(nav->depth(), 2);
        QCOMPARE(stackRoutes(*nav->stack()), (QList<RouteId>{RouteId::Custom, RouteId::MovieDetails}));
        QTRY_VERIFY(!login);
        QVERIFY(movie->parentItem()->hasActiveFocus());

        QQuickItem* second = pushSecond(view);
        QVERIFY(second);
        QCOMPARE(nav->depth(), 3);
        QTRY_COMPARE(view.focusedName(), QString("three"));
        QVERIFY(!movie->isVisible());

        QVERIFY(nav->pop());
        QVERIFY(nav->pop());
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(nav->currentRoute(), view.find("first"));
        QVERIFY(view.find("first")->isVisible());
        QTRY_COMPARE(view.focusedName(), QString("two"));
        // The bottom route stays.
        QVERIFY(!nav->pop());
        QCOMPARE(nav->depth(), 1);
    }

    // A page of the rail is shown by the shell beside the rail, never pushed; a route that
    // cannot be built pushes nothing. Either way the stack and the focus stay.
    void refusedAndBrokenRoutesLeaveTheStack_data() {
        QTest::addColumn<int>("route");
        QTest::addColumn<bool>("replace");
        for (const RouteInfo& row : routeTable()) {
            if (row.place == Route::Place::Rail) {
                QTest::addRow("push %s", qPrintable(row.label)) << int(row.id) << false;
                QTest::addRow("replace by %s", qPrintable(row.label)) << int(row.id) << true;
            }
        }
        QTest::newRow("push a custom route") << int(RouteId::Custom) << false;
        QTest::newRow("a component with errors") << -1 << false;
    }
    void refusedAndBrokenRoutesLeaveTheStack() {
        QFETCH(int, route);
        QFETCH(bool, replace);
        QuickScene view(scene);
        QVERIFY(view.ok);
        auto* nav = view.find<Router>("nav");
        QVERIFY(pushSecond(view));
        QTRY_COMPARE(view.focusedName(), QString("three"));
        QQuickItem* top = nav->currentRoute();

        QQmlComponent broken(&view.engine);
        broken.setData("import QtQuick\nItem { notAProperty: 1 }\n", QUrl("qrc:/test/Broken.qml"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(route < 0 ? "cannot open" : "cannot push"));
        if (route < 0)
            QVERIFY(!nav->pushComponent(&broken));
        else if (replace)
            QVERIFY(!nav->replace(RouteId(route)));
        else
            QVERIFY(!nav->push(RouteId(route)));
        QCOMPARE(nav->depth(), 2);
        QCOMPARE(nav->stack()->rowCount(), 2);
        QCOMPARE(nav->currentRoute(), top);
        QVERIFY(top->isVisible());
        QCOMPARE(view.focusedName(), QString("three"));
    }

    // Back asks the top route's handler first; without one, or when it declines, the
    // route closes. Something that takes no Back is refused as a handler.
    void backAsksTheTopRoutesHandler() {
        QuickScene view(scene);
        QVERIFY(view.ok);
        auto* nav = view.find<Router>("nav");
        QQuickItem* second = pushSecond(view);
        QVERIFY(second);
        auto* attached = qobject_cast<RouteAttached*>(qmlAttachedPropertiesObject<Route>(second));
        QVERIFY(attached);

        Handler handler;
        attached->setBackHandler(&handler);
        view.tapKey(Qt::Key_Escape);
        Navigation::instance()->back();
        QCOMPARE(handler.asked, 2);
        QCOMPARE(nav->depth(), 2);

        QObject notAHandler;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not take Back"));
        attached->setBackHandler(&notAHandler);
        QCOMPARE(attached->backHandlerObject(), nullptr);
        handler.takes = false;
        attached->setBackHandler(&handler);
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(handler.asked, 3);
        QCOMPARE(nav->depth(), 1);
        QTRY_COMPARE(view.focusedName(), QString("one"));
        // Back on the bottom route without a handler keeps it.
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(nav->depth(), 1);
    }

    // Without a view nothing is built, and Back on an empty stack, or without a
    // navigator at all, does nothing.
    void anEmptyStack() {
        Router router;
        router.back();
        QVERIFY(!router.pop());
        QCOMPARE(router.depth(), 0);
        QCOMPARE(router.currentRoute(), nullptr);
        QCOMPARE(router.currentRouteId(), RouteId::Custom);

        QVERIFY(!router.push(RouteId::Player));
        QCOMPARE(stackRoutes(*router.stack()), QList<RouteId>{RouteId::Player});
        QVERIFY(!router.replace(RouteId::Login));
        QCOMPARE(stackRoutes(*router.stack()), QList<RouteId>{RouteId::Login});
        router.back();
        QCOMPARE(router.depth(), 1);

        Navigation::instance()->back();
        QCOMPARE(Navigation::instance()->push(RouteId::Login), nullptr);
    }
};

QTEST_MAIN(TestRouter)
#include "test_router.moc"
