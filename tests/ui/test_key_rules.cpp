/*
 * Table-driven checks of how keys become actions and where the focus moves, run as plain function
 * calls with no window. Device key events are turned into remote keys and phases, and raw Qt keys
 * into desktop actions. Timed OK sequences are played through a tile's state to see when it
 * selects and when it holds. The direction and focus-heir choices work on bare rectangles with
 * group numbers and return a candidate's index, or -1 when none fits. Each timed row starts with a
 * fresh state and history, so rows can be added or moved freely.
 */
#include "ui/key_rules.h"
#include "ui/remote_keys.h"
#include "ui/spatial_navigation.h"

#include <QKeyEvent>
#include <QMetaEnum>
#include <QtTest>

using namespace kivo;
using Action = KeyOutcome::Action;
using Kind = DesktopKeyAction::Kind;

// Qt Test stores table cells by their meta type, so types of the program's own are declared here
// before addColumn and QFETCH can carry them, alone or inside a QList.
Q_DECLARE_METATYPE(kivo::DesktopKeyAction)
Q_DECLARE_METATYPE(kivo::HeirCandidate)

namespace {

// "Ok Press", or "none" when the device key means nothing to the remote.
QString describe(const std::optional<RemoteKeyEvent>& event) {
    if (!event) {
        return QStringLiteral("none");
    }
    // The text is built from the enumerators' own names, so renaming a RemoteKey or KeyPhase value
    // also changes what the expected column of deviceKeys must say.
    return QString::fromLatin1(QMetaEnum::fromType<RemoteKey>().valueToKey(int(event->key))) + ' ' +
           QString::fromLatin1(QMetaEnum::fromType<KeyPhase>().valueToKey(int(event->phase)));
}

// A timed sequence of OK key events, "d0 r660 u1200": d down, r repeat, u up, each at
// its millisecond on the clock (the platform's time stamp too); "o" the focus is lost.
// When `timer` is set, the tile's hold timer fires on time, between the events; without
// it the timer comes too late to matter (a busy machine) and the events alone decide.
QList<Action> run(TileKeyState& state, const QString& events, bool hasHold, bool timer = true,
                  RemoteKey key = RemoteKey::Ok) {
    QList<Action> actions;
    // One history serves the whole sequence, beside the tile's state, so a later event can be
    // judged against earlier ones even after the first press has ended.
    OkKeyHistory history;
    bool holdPending = false;
    std::chrono::milliseconds holdDue{0};
    for (const QString& event : events.split(' ', Qt::SkipEmptyParts)) {
        // Losing the focus also drops the pending timer. Without that, "d0 o u1200" would still
        // fire the hold on reaching u1200. The token carries no time, so a timer due before it is
        // not fired first.
        if (event == "o") {
            state.onFocusChange(false);
            holdPending = false;
            continue;
        }
        const std::chrono::milliseconds at(event.mid(1).toInt());
        // The clock moves only when an event arrives, so a due timer fires just before the first
        // event at or after its time. A timer due after the last event never fires. The flag is
        // cleared first, so one press gives at most one timer call.
        if (timer && holdPending && holdDue <= at) {
            holdPending = false;
            if (const KeyOutcome due = state.onHoldDue(hasHold); due.action != Action::none)
                actions.append(due.action);
        }
        // Letters other than d and r count as a release, so a mistyped token does not fail by
        // itself.
        const QChar c = event.at(0);
        const KeyPhase phase = c == 'd' ? KeyPhase::Press : c == 'r' ? KeyPhase::Repeat : KeyPhase::Release;
        // Both times are the same here. A release and a press written with one number, such as
        // "u740 d740", therefore share a time stamp, which is the mark of a misread repeat.
        const KeyOutcome outcome = state.onKey(key, phase, hasHold, {at, at}, history);
        // An event the tile refuses leaves a none entry in the list. A row that expects an empty
        // list thus demands two things: no action ran, and each key event was still consumed.
        if (!outcome.consumed) {
            actions.append(Action::none);
            continue;
        }
        if (outcome.action != Action::none) {
            actions.append(outcome.action);
        }
        // A press that leaves the state waiting starts the timer from its own time. A repeat
        // during the wait matches neither branch, so the due time stays put: in "d0 r100 r140" it
        // remains 0 plus okHoldTime, however many repeats follow.
        if (phase == KeyPhase::Press && state.awaitingHold()) {
            holdPending = true;
            holdDue = at + okHoldTime;
        } else if (!state.awaitingHold()) {
            // Once the state has stopped waiting, by a release or because a repeat already decided
            // the hold, the timer must not fire a second time.
            holdPending = false;
        }
    }
    return actions;
}
} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The two names must change together. A slot without a partner runs once.
class TestKeyRules : public QObject {
    Q_OBJECT
private slots:
    void selectKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("select");
        QTest::newRow("remote select") << int(Qt::Key_Select) << true;
        QTest::newRow("enter") << int(Qt::Key_Return) << true;
        QTest::newRow("numpad enter") << int(Qt::Key_Enter) << true;
        // Space is no select key: deviceKeys expects it to be PlayPause, or nothing while typing.
        QTest::newRow("space") << int(Qt::Key_Space) << false;
        QTest::newRow("arrow") << int(Qt::Key_Right) << false;
        QTest::newRow("escape") << int(Qt::Key_Escape) << false;
    }
    void selectKeys() {
        QFETCH(int, key);
        QFETCH(bool, select);
        QCOMPARE(isSelectKey(key), select);
    }

    // The expected list holds the actions in order and is compared whole, so a hold or select that
    // runs twice fails just as a missing one does.
    void okPress_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<bool>("hasHold");
        QTest::addColumn<bool>("timer");
        QTest::addColumn<QList<Action>>("expected");
        const QList<Action> hold{Action::hold};
        const QList<Action> select{Action::select};
        QTest::newRow("short press selects on release") << "d0 u120" << true << true << select;
        // The sequence ends at the press, so the simulated timer gets no later event to fire
        // before. The row shows that the press itself is consumed and yields nothing.
        QTest::newRow("press alone does nothing") << "d0" << true << true << QList<Action>{};
        // With the timer on, the hold comes from onHoldDue before a later event is delivered. The
        // remaining repeats and the release at 1200 must then add nothing, neither a second hold
        // nor a select.
        QTest::newRow("held: the hold runs on time, once")
            << "d0 r660 r700 r740 u1200" << true << true << hold;
        // With the timer off, onHoldDue is never called, so the hold has to come out of onKey,
        // from the event's time against that of the press.
        QTest::newRow("held, its timer late: the first repeat past the hold time")
            << "d0 r660 r700 u1200" << true << false << hold;
        // The release is the only event left to decide. At 1200 after the press it must give a
        // hold, where the release at 120 in the first row gives a select.
        QTest::newRow("held, no repeat at all: the release") << "d0 u1200" << true << false << hold;
        // Repeats that come before the hold time (a short auto-repeat delay) decide nothing.
        QTest::newRow("early repeats, short press selects")
            << "d0 r100 r140 r180 u300" << true << true << select;
        QTest::newRow("early repeats, held") << "d0 r100 r140 r180 r220 r260 u1200" << true << true << hold;
        // A busy machine: the repeats come late, or all at once.
        QTest::newRow("late repeats") << "d0 r1100 u1200" << true << true << hold;
        // Eight repeats share the stamp 900 and no timer has run. One of them may decide the hold,
        // and the others must stay silent.
        QTest::newRow("a burst of repeats")
            << "d0 r900 r900 r900 r900 r900 r900 r900 r900 u1200" << true << false << hold;
        // X11 misreads a repeat as a release and a new press of the same time stamp.
        QTest::newRow("misread repeat after the hold")
            << "d0 r660 r700 u740 d740 r780 r820 u1200" << true << true << hold;
        // Here the misread pair is the first news after the press, so the hold must be found
        // although no plain repeat has come before it.
        QTest::newRow("misread first repeat, timer late")
            << "d0 u660 d660 r700 r740 u1200" << true << false << hold;
        QTest::newRow("misread repeats in a burst")
            << "d0 u900 d900 u900 d900 r900 u900 d900 u1200" << true << false << hold;
        // A real second press must not be mistaken for a repeat: d1500 comes 300 after u1200, so
        // the stamps differ. Its release 100 later is short and selects, although the same state
        // and history have just seen a hold.
        QTest::newRow("hold then a new press selects")
            << "d0 r660 u1200 d1500 u1600" << true << true << QList<Action>{Action::hold, Action::select};
        // Without a hold action the length of the press does not matter, and a release after 1200
        // still selects.
        QTest::newRow("hold without hold action selects on release")
            << "d0 r660 r700 u1200" << false << true << select;
        // Two releases reach the tile, at 700 and 1200, but only one select may come out. The
        // false release and the real one must not both count.
        QTest::newRow("misread repeat without hold action selects once")
            << "d0 r660 u700 d700 r740 u1200" << false << true << select;
        // A release with no press behind it does nothing, yet it is consumed: the list would hold
        // a none entry otherwise.
        QTest::newRow("release whose press went elsewhere") << "u100" << true << true << QList<Action>{};
        QTest::newRow("repeats whose press went elsewhere")
            << "r700 r740 u1200" << true << true << QList<Action>{};
        // This row and the next cover both ways a remembered press could leak through after the
        // focus is lost: a release at 100 would select, and one at 1200 would hold.
        QTest::newRow("focus lost forgets the press") << "d0 o u100" << true << true << QList<Action>{};
        QTest::newRow("focus lost before the hold time") << "d0 o u1200" << true << true << QList<Action>{};
    }
    void okPress() {
        QFETCH(QString, events);
        QFETCH(bool, hasHold);
        QFETCH(bool, timer);
        QFETCH(QList<Action>, expected);
        TileKeyState state;
        QCOMPARE(run(state, events, hasHold, timer), expected);
    }

    void otherKeysAreNotConsumed() {
        TileKeyState state;
        OkKeyHistory history;
        // All three phases go through one state with a hold action present, so an early phase that
        // left a trace would show in a later one. The default outcome is expected each time, and
        // selectDown must still be false at the end.
        for (const KeyPhase phase : {KeyPhase::Press, KeyPhase::Repeat, KeyPhase::Release}) {
            QCOMPARE(state.onKey(RemoteKey::Down, phase, true, {}, history), KeyOutcome{});
            QCOMPARE(state.onKey(RemoteKey::Back, phase, true, {}, history), KeyOutcome{});
        }
        QVERIFY(!state.selectDown());
    }

    // Every device key that the remote knows, with its phase, as a real Qt key event.
    void deviceKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("kind"); // press, repeat, release, x11repeat (the release half)
        QTest::addColumn<bool>("typing");
        QTest::addColumn<int>("nativeKey");
        QTest::addColumn<QString>("expected");
        const int none = Qt::NoModifier;
        // Arrows in every phase.
        QTest::newRow("up") << int(Qt::Key_Up) << none << "press" << false << 0 << "Up Press";
        QTest::newRow("down repeat") << int(Qt::Key_Down) << none << "repeat" << false << 0 << "Down Repeat";
        QTest::newRow("left release")
            << int(Qt::Key_Left) << none << "release" << false << 0 << "Left Release";
        // On X11 a held key sends release and press pairs, both flagged as auto-repeat. The
        // release half must vanish, or each repeat would look like the end of the press.
        QTest::newRow("right, X11 repeat's release half")
            << int(Qt::Key_Right) << none << "x11repeat" << false << 0 << "none";
        // Typing takes away only the keys that edit text. Arrows and Escape keep their remote
        // meaning in a field, while Backspace and Space yield nothing there.
        QTest::newRow("arrow while typing")
            << int(Qt::Key_Left) << none << "press" << true << 0 << "Left Press";
        // OK.
        QTest::newRow("select") << int(Qt::Key_Select) << none << "press" << false << 0 << "Ok Press";
        QTest::newRow("return") << int(Qt::Key_Return) << none << "release" << false << 0 << "Ok Release";
        QTest::newRow("numpad enter")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "repeat" << false << 0 << "Ok Repeat";
        // The native code counts only when Qt reports an unknown key. The next row sends the same
        // number with a key Qt does know, and it must mean nothing to the remote.
        QTest::newRow("gamepad A (Windows)")
            << int(Qt::Key_unknown) << none << "press" << false << 0xC3 << "Ok Press";
        QTest::newRow("the same native code on a known key")
            << int(Qt::Key_Atilde) << none << "press" << false << 0xC3 << "none";
        // Back.
        QTest::newRow("back") << int(Qt::Key_Back) << none << "press" << false << 0 << "Back Press";
        QTest::newRow("escape") << int(Qt::Key_Escape) << none << "press" << false << 0 << "Back Press";
        QTest::newRow("escape while typing")
            << int(Qt::Key_Escape) << none << "press" << true << 0 << "Back Press";
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << "release" << false << 0
                                   << "Back Release";
        QTest::newRow("backspace while typing")
            << int(Qt::Key_Backspace) << none << "press" << true << 0 << "none";
        // Media keys.
        QTest::newRow("play/pause") << int(Qt::Key_MediaTogglePlayPause) << none << "repeat" << false << 0
                                    << "PlayPause Repeat";
        QTest::newRow("space") << int(Qt::Key_Space) << none << "press" << false << 0 << "PlayPause Press";
        QTest::newRow("space while typing") << int(Qt::Key_Space) << none << "press" << true << 0 << "none";
        QTest::newRow("media play") << int(Qt::Key_MediaPlay) << none << "press" << false << 0
                                    << "Play Press";
        QTest::newRow("play") << int(Qt::Key_Play) << none << "press" << false << 0 << "Play Press";
        QTest::newRow("pause") << int(Qt::Key_MediaPause) << none << "press" << false << 0 << "Pause Press";
        QTest::newRow("stop") << int(Qt::Key_MediaStop) << none << "release" << false << 0 << "Stop Release";
        QTest::newRow("rewind") << int(Qt::Key_AudioRewind) << none << "press" << false << 0
                                << "Rewind Press";
        QTest::newRow("fast forward")
            << int(Qt::Key_AudioForward) << none << "repeat" << false << 0 << "FastForward Repeat";
        // Channels, with Page Up and Down as their keyboard form.
        QTest::newRow("channel up") << int(Qt::Key_ChannelUp) << none << "press" << false << 0
                                    << "ChannelUp Press";
        QTest::newRow("page up") << int(Qt::Key_PageUp) << none << "repeat" << false << 0
                                 << "ChannelUp Repeat";
        QTest::newRow("channel down")
            << int(Qt::Key_ChannelDown) << none << "press" << false << 0 << "ChannelDown Press";
        QTest::newRow("page down") << int(Qt::Key_PageDown) << none << "release" << false << 0
                                   << "ChannelDown Release";
        // Shortcuts are not remote keys; a release still ends its press.
        QTest::newRow("ctrl+down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << "press" << false << 0
                                   << "none";
        QTest::newRow("alt+left") << int(Qt::Key_Left) << int(Qt::AltModifier) << "press" << false << 0
                                  << "none";
        // Shift does not make a shortcut of OK, and neither does the keypad flag that numpad Enter
        // carries, unlike Ctrl and Alt on the arrows above.
        QTest::newRow("shift+return")
            << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "press" << false << 0 << "Ok Press";
        QTest::newRow("release with ctrl held")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << "release" << false << 0 << "Ok Release";
        // Keys the remote does not have.
        QTest::newRow("letter") << int(Qt::Key_A) << none << "press" << false << 0 << "none";
        // F11 means nothing to the remote; desktopKeyAction is what turns it into a full screen
        // switch.
        QTest::newRow("f11") << int(Qt::Key_F11) << none << "press" << false << 0 << "none";
        QTest::newRow("tab") << int(Qt::Key_Tab) << none << "press" << false << 0 << "none";
    }
    void deviceKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, kind);
        QFETCH(bool, typing);
        QFETCH(int, nativeKey);
        QFETCH(QString, expected);
        // The x11repeat kind is in both lists, so it builds a release with the auto-repeat flag
        // set. Text that matches no kind builds a plain first press.
        const bool release = kind == "release" || kind == "x11repeat";
        const bool repeat = kind == "repeat" || kind == "x11repeat";
        // The native code goes in as the virtual key, between the scan code and the native
        // modifiers, which stay 0.
        const QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, key,
                              Qt::KeyboardModifiers(modifiers), 0, quint32(nativeKey), 0, QString(), repeat);
        QCOMPARE(describe(remoteKeyEvent(event, typing)), expected);
    }

    void desktopKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("typing");
        QTest::addColumn<DesktopKeyAction>("expected");
        const DesktopKeyAction back{.kind = Kind::back};
        const DesktopKeyAction nothing{};
        QTest::newRow("escape") << int(Qt::Key_Escape) << false << false << back;
        QTest::newRow("escape while typing") << int(Qt::Key_Escape) << false << true << back;
        // Going back and switching full screen answer to the first press alone, so holding the key
        // does not run them again and again. Arrows differ: their repeats keep moving.
        QTest::newRow("escape repeat passes") << int(Qt::Key_Escape) << true << false << nothing;
        QTest::newRow("remote back") << int(Qt::Key_Back) << false << false << back;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << false << false << back;
        QTest::newRow("backspace in a field") << int(Qt::Key_Backspace) << false << true << nothing;
        QTest::newRow("f11") << int(Qt::Key_F11) << false << false
                             << DesktopKeyAction{.kind = Kind::toggleFullScreen};
        QTest::newRow("f11 repeat passes") << int(Qt::Key_F11) << true << false << nothing;
        QTest::newRow("down moves") << int(Qt::Key_Down) << false << false
                                    << DesktopKeyAction{.kind = Kind::move, .direction = NavDirection::down};
        QTest::newRow("left repeat moves")
            << int(Qt::Key_Left) << true << false
            << DesktopKeyAction{.kind = Kind::move, .direction = NavDirection::left};
        // OK yields no desktop action, since select or hold depends on timing, which TileKeyState
        // decides.
        QTest::newRow("ok passes") << int(Qt::Key_Return) << false << false << nothing;
        QTest::newRow("other") << int(Qt::Key_A) << false << false << nothing;
    }
    void desktopKeys() {
        QFETCH(int, key);
        QFETCH(bool, repeat);
        QFETCH(bool, typing);
        QFETCH(DesktopKeyAction, expected);
        QCOMPARE(desktopKeyAction(key, Qt::NoModifier, repeat, typing), expected);
    }
    // Arrows are stricter here than OK is on the remote: even Shift stops the move. The keypad
    // flag must not, because Qt sets it for numpad arrows and, on macOS, for the ordinary arrow
    // keys.
    void arrowWithAModifierDoesNotMove() {
        QCOMPARE(desktopKeyAction(Qt::Key_Down, Qt::ControlModifier, false, false), DesktopKeyAction{});
        QCOMPARE(desktopKeyAction(Qt::Key_Down, Qt::ShiftModifier, false, false), DesktopKeyAction{});
        // The extra parentheses keep the comma between the designated initialisers from splitting
        // the argument of the QCOMPARE macro.
        QCOMPARE(desktopKeyAction(Qt::Key_Down, Qt::KeypadModifier, false, false),
                 (DesktopKeyAction{.kind = Kind::move, .direction = NavDirection::down}));
    }

    // Directional choice on rectangles alone.
    void spatial_data() {
        QTest::addColumn<QRectF>("from");
        QTest::addColumn<QList<quintptr>>("fromGroups");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QList<QRectF>>("rects");
        QTest::addColumn<QList<QList<quintptr>>>("groups");
        QTest::addColumn<int>("expected");
        // The start covers x 100 to 200 and y 100 to 150, with its centre at (150, 125). The
        // distances in most rows are measured from these edges.
        const QRectF a(100, 100, 100, 50);
        // The gaps to the right are 10 and 120, so index 0 wins. The third rectangle ends at x 90,
        // on the left, and does not count.
        QTest::newRow("right neighbour in the row")
            << a << QList<quintptr>{} << int(NavDirection::right)
            << QList<QRectF>{{210, 100, 100, 50}, {320, 100, 100, 50}, {0, 100, 90, 50}}
            << QList<QList<quintptr>>{{}, {}, {}} << 0;
        QTest::newRow("nothing in that direction")
            << a << QList<quintptr>{} << int(NavDirection::up) << QList<QRectF>{{100, 160, 100, 50}}
            << QList<QList<quintptr>>{{}} << -1;
        // The first rectangle is only 5 below but starts at x 205, past the right edge at 200. The
        // second is 150 below but shares x 120 to 200 with the start, so it wins.
        QTest::newRow("overlapping across wins over a nearer diagonal")
            << a << QList<quintptr>{} << int(NavDirection::down)
            << QList<QRectF>{{205, 155, 50, 50}, {120, 300, 100, 50}} << QList<QList<quintptr>>{{}, {}} << 1;
        // Both lie 10 below and overlap the start. Their centres are at x 210 and 160, which is 60
        // and 10 away from 150, so the second wins.
        QTest::newRow("equal gap: nearest centre")
            << a << QList<quintptr>{} << int(NavDirection::down)
            << QList<QRectF>{{160, 160, 100, 50}, {110, 160, 100, 50}} << QList<QList<quintptr>>{{}, {}} << 1;
        // The first candidate is 10 away but shares only the outer group 9. The second is 400 away
        // and shares the inner group 1, so the group outranks the distance.
        QTest::newRow("own group first, even when farther")
            << a << QList<quintptr>{1, 9} << int(NavDirection::right)
            << QList<QRectF>{{210, 100, 100, 50}, {600, 100, 100, 50}}
            << QList<QList<quintptr>>{{2, 9}, {1, 9}} << 1;
        // Group 1 has no candidate, so the search widens to group 9 before it looks at strangers:
        // 250 below inside the group beats 10 below outside it.
        QTest::newRow("enclosing group before everything")
            << a << QList<quintptr>{1, 9} << int(NavDirection::down)
            << QList<QRectF>{{100, 160, 100, 50}, {100, 400, 100, 50}} << QList<QList<quintptr>>{{5}, {2, 9}}
            << 1;
        // The other member of group 7 sits straight below, at the same x, so it does not lie to
        // the right. Only then may the choice leave the group for the page, 58 away.
        QTest::newRow("rail to page: outside every group")
            << QRectF(18, 200, 52, 52) << QList<quintptr>{7} << int(NavDirection::right)
            << QList<QRectF>{{18, 262, 52, 52}, {128, 150, 200, 300}} << QList<QList<quintptr>>{{7}, {8}}
            << 1;
        // The candidate ends at x 100.5, half a unit past the start's left edge at 100. Such a
        // small overlap must not disqualify a neighbour.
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
        // Each rectangle takes the groups at the same index, so a row needs as many group lists as
        // rectangles.
        for (qsizetype i = 0; i < rects.size(); ++i) {
            candidates.append({rects.at(i), groups.at(i)});
        }
        QCOMPARE(chooseInDirection(from, fromGroups, NavDirection(direction), candidates), expected);
    }

    // Where the focus goes when its tile is gone, on rectangles alone. The lost tile sat
    // at (300, 100) in a list (group 3) of a page (group 8) beside the rail (group 7).
    void focusHeir_data() {
        QTest::addColumn<QString>("itemKey");
        QTest::addColumn<QList<HeirCandidate>>("candidates");
        QTest::addColumn<int>("expected");
        // The last value marks the button as the rail's entry; the tiles leave it at its default.
        const HeirCandidate railButton{{18, 100, 52, 52}, {7}, "", true};
        const HeirCandidate below{{300, 300, 140, 100}, {4, 8}, "movie:2"};
        const HeirCandidate sameRow{{460, 100, 140, 100}, {3, 8}, "movie:3"};
        const HeirCandidate farAway{{900, 500, 140, 100}, {5, 8}, "movie:1"};
        // The matching key beats both place and group: farAway is chosen although sameRow stands
        // in the lost tile's own list.
        QTest::newRow("the same item, wherever it went")
            << "movie:1" << QList<HeirCandidate>{sameRow, below, farAway} << 2;
        // No candidate has this key, so the groups decide. The tile in group 3 wins over the one
        // in group 4, which shares only the page.
        QTest::newRow("the neighbour in its own list first")
            << "movie:9" << QList<HeirCandidate>{below, sameRow} << 1;
        // Nobody is left in group 3, so page 8 is next. By centres, below is 200 under the lost
        // tile, while farAway is 600 across and 400 down.
        QTest::newRow("then the nearest of the page") << "" << QList<HeirCandidate>{railButton, farAway, below} << 2;
        QTest::newRow("then anything: the rail's entry, not the nearest button")
            << "" << QList<HeirCandidate>{{{18, 40, 52, 52}, {7}}, railButton} << 1;
        QTest::newRow("no tile at all") << "" << QList<HeirCandidate>{} << -1;
    }
    void focusHeir() {
        QFETCH(QString, itemKey);
        QFETCH(QList<HeirCandidate>, candidates);
        QFETCH(int, expected);
        // The lost tile is described like a candidate, so its place, groups and key can be
        // compared directly with those that remain.
        const HeirCandidate lost{{300, 100, 140, 100}, {3, 8}, itemKey};
        QCOMPARE(int(chooseFocusHeir(lost, candidates)), expected);
    }

    // A page (group 8) beside the rail (group 7) that arrows leave only by Left.
    void spatialWithinAPage_data() {
        QTest::addColumn<QRectF>("from");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("expected");
        // The tile ends at y 700 and both page tiles lie above it. Only the rail button at y 710
        // is below, and it is outside group 8, so the answer is -1.
        QTest::newRow("Down from the last row keeps the focus, never onto the rail below")
            << QRectF(128, 600, 140, 100) << int(NavDirection::down) << -1;
        QTest::newRow("Up from the first row keeps it too") << QRectF(128, 100, 140, 100) << int(NavDirection::up) << -1;
        // The tile ends at y 150. The page tile at index 2 starts 50 below in the same column,
        // while the one at index 1 is lower and off to the side.
        QTest::newRow("a tile of the page below still counts")
            << QRectF(300, 50, 140, 100) << int(NavDirection::down) << 2;
    }
    void spatialWithinAPage() {
        QFETCH(QRectF, from);
        QFETCH(int, direction);
        const QList<NavCandidate> candidates{{{18, 710, 52, 52}, {7}}, {{128, 400, 140, 100}, {3, 8}},
                                             {{300, 200, 140, 100}, {4, 8}}};
        // Up has its own pool, with a rail button above the first row. In both pools the rail
        // button is at index 0, which the last check relies on.
        const QList<NavCandidate> upCandidates{{{18, 10, 52, 52}, {7}}};
        const auto& pool = NavDirection(direction) == NavDirection::up ? upCandidates : candidates;
        QFETCH(int, expected);
        // The final argument confines the choice to group 8. Group 5 matches no candidate, so the
        // page is the innermost group the start shares with one.
        QCOMPARE(int(chooseInDirection(from, {5, 8}, NavDirection(direction), pool, {8})), expected);
        // Without the page's rule the rail below or above takes the focus.
        if (direction != int(NavDirection::down) || from.top() > 500)
            QCOMPARE(int(chooseInDirection(from, {5, 8}, NavDirection(direction), pool)), 0);
    }
};

// The guiless main creates only a core application, so the tests need no display. The include
// after it brings in the moc output, which a Q_OBJECT class defined in a source file needs in
// order to link.
QTEST_GUILESS_MAIN(TestKeyRules)
#include "test_key_rules.moc"
