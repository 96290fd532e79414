#include "ui/key_rules.h"
#include "ui/spatial_navigation.h"

#include <QtTest>

using namespace kivo;
using Action = KeyOutcome::Action;

Q_DECLARE_METATYPE(kivo::DesktopKeyAction)

namespace {
// A sequence of key events: "d" down, "r" repeat, "u" up, "o" focus lost.
QList<Action> run(TileKeyState& state, const QString& events, bool hasHold, int key = Qt::Key_Return) {
    QList<Action> actions;
    for (const QChar c : events) {
        if (c == 'o') {
            state.onFocusChange(false);
            continue;
        }
        const KeyPhase phase = c == 'd' ? KeyPhase::down : c == 'r' ? KeyPhase::repeat : KeyPhase::up;
        const KeyOutcome outcome = state.onKey(phase, key, hasHold);
        if (!outcome.consumed) {
            actions.append(Action::none);
            continue;
        }
        if (outcome.action != Action::none) {
            actions.append(outcome.action);
        }
    }
    return actions;
}
} // namespace

class TestKeyRules : public QObject {
    Q_OBJECT
private slots:
    void selectKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("select");
        QTest::newRow("remote select") << int(Qt::Key_Select) << true;
        QTest::newRow("enter") << int(Qt::Key_Return) << true;
        QTest::newRow("numpad enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("space") << int(Qt::Key_Space) << false;
        QTest::newRow("arrow") << int(Qt::Key_Right) << false;
        QTest::newRow("escape") << int(Qt::Key_Escape) << false;
    }
    void selectKeys() {
        QFETCH(int, key);
        QFETCH(bool, select);
        QCOMPARE(isSelectKey(key), select);
    }

    void okPress_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<bool>("hasHold");
        QTest::addColumn<QList<Action>>("expected");
        QTest::newRow("short press selects on release") << "du" << true << QList<Action>{Action::select};
        QTest::newRow("press alone does nothing") << "d" << true << QList<Action>{};
        QTest::newRow("hold fires once, release nothing") << "drrru" << true << QList<Action>{Action::hold};
        QTest::newRow("hold then a new press selects")
            << "drudu" << true << QList<Action>{Action::hold, Action::select};
        QTest::newRow("hold without hold action selects on release")
            << "drrru" << false << QList<Action>{Action::select};
        QTest::newRow("release whose press went elsewhere") << "u" << true << QList<Action>{};
        QTest::newRow("repeats whose press went elsewhere") << "rru" << true << QList<Action>{};
        QTest::newRow("focus lost forgets the press") << "dou" << true << QList<Action>{};
    }
    void okPress() {
        QFETCH(QString, events);
        QFETCH(bool, hasHold);
        QFETCH(QList<Action>, expected);
        TileKeyState state;
        QCOMPARE(run(state, events, hasHold), expected);
    }

    void otherKeysAreNotConsumed() {
        TileKeyState state;
        for (const KeyPhase phase : {KeyPhase::down, KeyPhase::repeat, KeyPhase::up}) {
            QCOMPARE(state.onKey(phase, Qt::Key_Down, true), KeyOutcome{});
        }
        QVERIFY(!state.selectDown());
    }

    void desktopKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("typing");
        QTest::addColumn<DesktopKeyAction>("expected");
        QTest::newRow("escape") << int(Qt::Key_Escape) << false << false << DesktopKeyAction::back;
        QTest::newRow("escape while typing")
            << int(Qt::Key_Escape) << false << true << DesktopKeyAction::back;
        QTest::newRow("escape repeat passes")
            << int(Qt::Key_Escape) << true << false << DesktopKeyAction::none;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << false << false << DesktopKeyAction::back;
        QTest::newRow("backspace in a field")
            << int(Qt::Key_Backspace) << false << true << DesktopKeyAction::none;
        QTest::newRow("f11") << int(Qt::Key_F11) << false << false << DesktopKeyAction::toggleFullScreen;
        QTest::newRow("other") << int(Qt::Key_A) << false << false << DesktopKeyAction::none;
    }
    void desktopKeys() {
        QFETCH(int, key);
        QFETCH(bool, repeat);
        QFETCH(bool, typing);
        QFETCH(DesktopKeyAction, expected);
        QCOMPARE(desktopKeyAction(repeat ? KeyPhase::repeat : KeyPhase::down, key, typing), expected);
    }

    // Directional choice on rectangles alone.
    void spatial_data() {
        QTest::addColumn<QRectF>("from");
        QTest::addColumn<QList<quintptr>>("fromGroups");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QList<QRectF>>("rects");
        QTest::addColumn<QList<QList<quintptr>>>("groups");
        QTest::addColumn<int>("expected");
        const QRectF a(100, 100, 100, 50);
        QTest::newRow("right neighbour in the row")
            << a << QList<quintptr>{} << int(NavDirection::right)
            << QList<QRectF>{{210, 100, 100, 50}, {320, 100, 100, 50}, {0, 100, 90, 50}}
            << QList<QList<quintptr>>{{}, {}, {}} << 0;
        QTest::newRow("nothing in that direction")
            << a << QList<quintptr>{} << int(NavDirection::up) << QList<QRectF>{{100, 160, 100, 50}}
            << QList<QList<quintptr>>{{}} << -1;
        QTest::newRow("overlapping across wins over a nearer diagonal")
            << a << QList<quintptr>{} << int(NavDirection::down)
            << QList<QRectF>{{205, 155, 50, 50}, {120, 300, 100, 50}} << QList<QList<quintptr>>{{}, {}} << 1;
        QTest::newRow("equal gap: nearest centre")
            << a << QList<quintptr>{} << int(NavDirection::down)
            << QList<QRectF>{{160, 160, 100, 50}, {110, 160, 100, 50}} << QList<QList<quintptr>>{{}, {}} << 1;
        QTest::newRow("own group first, even when farther")
            << a << QList<quintptr>{1, 9} << int(NavDirection::right)
            << QList<QRectF>{{210, 100, 100, 50}, {600, 100, 100, 50}}
            << QList<QList<quintptr>>{{2, 9}, {1, 9}} << 1;
        QTest::newRow("enclosing group before everything")
            << a << QList<quintptr>{1, 9} << int(NavDirection::down)
            << QList<QRectF>{{100, 160, 100, 50}, {100, 400, 100, 50}} << QList<QList<quintptr>>{{5}, {2, 9}}
            << 1;
        QTest::newRow("rail to page: outside every group")
            << QRectF(18, 200, 52, 52) << QList<quintptr>{7} << int(NavDirection::right)
            << QList<QRectF>{{18, 262, 52, 52}, {128, 150, 200, 300}} << QList<QList<quintptr>>{{7}, {8}}
            << 1;
        QTest::newRow("touching neighbours still count")
            << a << QList<quintptr>{} << int(NavDirection::left) << QList<QRectF>{{0, 100, 100.5, 50}}
            << QList<QList<quintptr>>{{}} << 0;
    }
    void spatial() {
        QFETCH(QRectF, from);
        QFETCH(QList<quintptr>, fromGroups);
        QFETCH(int, direction);
        QFETCH(QList<QRectF>, rects);
        QFETCH(QList<QList<quintptr>>, groups);
        QFETCH(int, expected);
        QList<NavCandidate> candidates;
        for (qsizetype i = 0; i < rects.size(); ++i) {
            candidates.append({rects.at(i), groups.at(i)});
        }
        QCOMPARE(chooseInDirection(from, fromGroups, NavDirection(direction), candidates), expected);
    }
};

QTEST_GUILESS_MAIN(TestKeyRules)
#include "test_key_rules.moc"
