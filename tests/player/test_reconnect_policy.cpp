#include "player/reconnect_policy.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace std::chrono_literals;
using kivo::ReconnectPolicy;
using kivo::test::ManualClock;
using Decision = ReconnectPolicy::Decision;

namespace {

// A policy with a step of 2 s on a clock the test moves, and how often it reopened.
struct Fixture {
    ManualClock clock;
    int reopened = 0;
    ReconnectPolicy policy{2000ms, clock, [this] { ++reopened; }};
    ManualClock::Timer& timer = clock.made(0);

    // A failure, then the wait it asked for runs out.
    Decision failAndWait() {
        const Decision decision = policy.onFailure();
        timer.fire();
        return decision;
    }
};

} // namespace

class TestReconnectPolicy : public QObject {
    Q_OBJECT

private slots:
    // Six attempts waiting attempt × step, then the policy gives up, and keeps giving up.
    void attemptsGrowThenGiveUp() {
        Fixture f;
        for (int attempt = 1; attempt <= 6; ++attempt) {
            const Decision decision = f.policy.onFailure();
            QCOMPARE(decision.kind, Decision::Retry);
            QCOMPARE(decision.attempt, attempt);
            QCOMPARE(decision.delay, std::chrono::milliseconds(2000 * attempt));
            QCOMPARE(f.timer.lastDelay(), decision.delay);
            QCOMPARE(f.reopened, attempt - 1);
            QVERIFY(f.timer.fire());
            QCOMPARE(f.reopened, attempt);
        }
        for (int again = 0; again < 3; ++again) {
            QCOMPARE(f.policy.onFailure().kind, Decision::GiveUp);
            QVERIFY(!f.policy.waiting());
        }
        QCOMPARE(f.timer.starts(), 6);
        QCOMPARE(f.reopened, 6);
    }

    // A second failure while a reopen is pending changes nothing.
    void failureWhileWaitingIsIgnored() {
        Fixture f;
        QCOMPARE(f.policy.onFailure().attempt, 1);
        const Decision second = f.policy.onFailure();
        QCOMPARE(second.kind, Decision::AlreadyWaiting);
        QCOMPARE(f.timer.starts(), 1);
        QCOMPARE(f.policy.attempts(), 1);
        QVERIFY(f.timer.fire());
        QCOMPARE(f.reopened, 1);
        QCOMPARE(f.policy.onFailure().attempt, 2);
    }

    // Playing again, or a new item, counts from 1; stopping cancels the pending reopen.
    void countStartsAnew_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("reopenedAfter");
        QTest::newRow("playing") << "playing" << 1; // the pending reopen still runs
        QTest::newRow("new item") << "reset" << 0;
    }
    void countStartsAnew() {
        QFETCH(QString, how);
        QFETCH(int, reopenedAfter);
        Fixture f;
        f.failAndWait();
        f.failAndWait();
        QCOMPARE(f.policy.onFailure().attempt, 3);
        if (how == "playing")
            f.policy.onPlaying();
        else
            f.policy.reset();
        f.timer.fire();
        QCOMPARE(f.reopened, 2 + reopenedAfter);
        QCOMPARE(f.policy.attempts(), 0);
        const Decision next = f.failAndWait();
        QCOMPARE(next.attempt, 1);
        QCOMPARE(next.delay, 2000ms);
    }

    void cancelDropsThePendingReopen() {
        Fixture f;
        f.policy.onFailure();
        f.policy.cancel();
        QVERIFY(!f.policy.waiting());
        QVERIFY(!f.timer.fire());
        QCOMPARE(f.reopened, 0);
        // The count goes on: a stop is not a success.
        QCOMPARE(f.policy.onFailure().attempt, 2);
    }

    // A timer of the running program's clock, on the event loop.
    void systemTimerFiresOnceAndStops() {
        int fired = 0;
        std::unique_ptr<kivo::ClockTimer> timer = kivo::Clock::system().makeTimer([&fired] { ++fired; });
        timer->start(1ms);
        QVERIFY(timer->isActive());
        QTRY_COMPARE(fired, 1);
        QVERIFY(!timer->isActive());
        timer->start(1ms);
        timer->stop();
        QVERIFY(!timer->isActive());
        QCoreApplication::processEvents();
        QCOMPARE(fired, 1);
    }
};

QTEST_GUILESS_MAIN(TestReconnectPolicy)
#include "test_reconnect_policy.moc"
