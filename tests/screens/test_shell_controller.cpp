// The shell's Back walk and page switching, driven without a window: a stand-in view
// follows the controller's requests the way Shell.qml does.

#include "screens/shell/shell_controller.h"

#include <QtTest>

using namespace kivo;

namespace {

// Moves the focus as the view would and writes down what the user would see.
struct View {
    // The lambdas capture this and are connected without a context object, so they stay connected
    // as long as the controller lives. A View must not be copied or moved, and has to exist
    // whenever the controller emits.
    explicit View(ShellController& shell) : shell(shell) {
        // Answers the request by reporting the rail as focused, which is how the controller hears
        // that the move took place. In the row "page, then rail, then the dialog", the second Back
        // opens the dialog after this report.
        QObject::connect(&shell, &ShellController::focusRailButton, [this](int index) {
            log.append(QStringLiteral("rail %1").arg(index));
            this->shell.setRailFocused(true);
        });
        QObject::connect(&shell, &ShellController::exitDialogOpenChanged, [this] {
            // One signal serves both directions, so the property tells opening from closing.
            if (this->shell.exitDialogOpen()) {
                // "Stay" takes the focus.
                this->shell.setRailFocused(false);
                log.append(QStringLiteral("dialog"));
            } else {
                log.append(QStringLiteral("closed"));
            }
        });
        QObject::connect(&shell, &ShellController::exitRequested,
                         [this] { log.append(QStringLiteral("exit")); });
    }
    ShellController& shell;
    QStringList log;
};

} // namespace

// Each test makes its own controller and connects a View to it; the order of the log entries is
// what gets compared.
class TestShellController : public QObject {
    Q_OBJECT
private slots:
    // steps: b Back request, s "Stay", l "Leave", x click outside the dialog,
    // k Back key press, r its auto-repeat, u its release.
    void backWalk_data() {
        QTest::addColumn<bool>("startOnRail");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("expected");
        // A new controller shows page 1, hence "rail 1" throughout these rows.
        QTest::newRow("page, then rail, then the dialog") << false << "bb" << QStringList{"rail 1", "dialog"};
        QTest::newRow("from the rail straight to the dialog") << true << "b" << QStringList{"dialog"};
        QTest::newRow("Back in the dialog answers nothing")
            << true << "bb" << QStringList{"dialog", "closed", "rail 1"};
        QTest::newRow("Stay returns to the rail")
            << true << "bs" << QStringList{"dialog", "closed", "rail 1"};
        QTest::newRow("a click outside returns to the rail")
            << true << "bx" << QStringList{"dialog", "closed", "rail 1"};
        // The dialog closes before the exit is requested, and no rail entry follows, unlike after
        // "Stay".
        QTest::newRow("Leave ends the application")
            << true << "bl" << QStringList{"dialog", "closed", "exit"};
        QTest::newRow("Stay, then Back opens the dialog again")
            << true << "bsb" << QStringList{"dialog", "closed", "rail 1", "dialog"};
        QTest::newRow("answers without a dialog do nothing") << true << "slx" << QStringList{};
        // The first press gives "rail 1", its three repeats and the release add nothing; the
        // second press gives "dialog", and its two repeats and release add nothing. A held key
        // therefore cannot run through the whole walk.
        QTest::newRow("the Back key walks on its press only")
            << false << "krrrukrru" << QStringList{"rail 1", "dialog"};
    }
    void backWalk() {
        QFETCH(bool, startOnRail);
        QFETCH(QString, steps);
        QFETCH(QStringList, expected);
        ShellController shell;
        // Sets the starting point before any step; from here on, the View reports the focus
        // changes.
        shell.setRailFocused(startOnRail);
        View view(shell);
        for (const QChar step : steps) {
            switch (step.toLatin1()) {
            case 'b':
                shell.back();
                break;
            case 's':
                shell.answerExit(false);
                break;
            case 'l':
                shell.answerExit(true);
                break;
            case 'x':
                shell.dismissExit();
                break;
            case 'k':
                QVERIFY(shell.remoteKey(RemoteKey::Back, KeyPhase::Press));
                break;
            case 'r':
                // Repeats and releases are claimed as well, although they do nothing, so the rest
                // of a Back press is not left for another handler.
                QVERIFY(shell.remoteKey(RemoteKey::Back, KeyPhase::Repeat));
                break;
            case 'u':
                QVERIFY(shell.remoteKey(RemoteKey::Back, KeyPhase::Release));
                break;
            }
        }
        QCOMPARE(view.log, expected);
    }

    void backReturnsToTheRailButtonOfThePageShown() {
        ShellController shell;
        View view(shell);
        // The spy starts before the first switch, so the count below covers every showPage call.
        QSignalSpy changed(&shell, &ShellController::currentIndexChanged);
        QCOMPARE(shell.currentIndex(), 1);
        shell.showPage(4);
        shell.showPage(4);
        // With n rail entries the valid indexes run from 0 to n - 1, so the size itself is the
        // first one out of range. Like -1 and the repeated 4, it is ignored without a signal,
        // which leaves one change in total.
        shell.showPage(int(shell.rail()->size())); // past the last page
        shell.showPage(-1);
        QCOMPARE(shell.currentIndex(), 4);
        QCOMPARE(changed.count(), 1);
        // The rail has not been reported as focused, so Back asks for it, naming the page shown
        // (4) and not the starting page (1).
        shell.back();
        QCOMPARE(view.log, QStringList{"rail 4"});
        QCOMPARE(shell.currentIndex(), 4);
    }

    void onlyBackIsTheShellsKey() {
        ShellController shell;
        View view(shell);
        for (const RemoteKey key : {RemoteKey::Up, RemoteKey::Down, RemoteKey::Left, RemoteKey::Right,
                                    RemoteKey::Ok, RemoteKey::PlayPause, RemoteKey::ChannelUp}) {
            // False leaves the key unclaimed, so the caller can pass it on, for instance to move
            // the focus.
            QVERIFY(!shell.remoteKey(key, KeyPhase::Press));
            QVERIFY(!shell.remoteKey(key, KeyPhase::Release));
        }
        QVERIFY(view.log.isEmpty());
    }
};

// No GUI application is needed, because the controller is tested without a window.
QTEST_GUILESS_MAIN(TestShellController)
#include "test_shell_controller.moc"
