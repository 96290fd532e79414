// The display is kept awake through a real (private) session bus with a
// stand-in screen saver service; without a bus nothing happens and nothing fails.
#include "player/screen_saver_inhibitor.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTest>

using kivo::ScreenSaverInhibitor;

// Tests the inhibitor against a real dbus-daemon, where a small object answers Inhibit and
// UnInhibit and records each call, and then against a bus address that leads nowhere. main runs
// the bus tests first, then starts the same executable again with KIVO_NO_BUS_CASE set and adds
// the child's exit code to its own failures. The daemon's address has to be in the environment
// before an inhibitor is created, because the inhibitor is handed no address. On the bus, the
// tests judge by what the service received, not by what the inhibitor says of itself.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls;
    // The cookie while an inhibition is held, 0 otherwise, so a test can poll this one number for
    // both states.
    quint32 held = 0;

public slots:
    // Q_SCRIPTABLE is required: the object is registered with ExportScriptableSlots, which leaves
    // unmarked slots off the bus.
    Q_SCRIPTABLE quint32 Inhibit(const QString& application, const QString& reason) {
        calls.append("Inhibit " + application + " / " + reason);
        held = 42;
        return held;
    }
    Q_SCRIPTABLE void UnInhibit(quint32 cookie) {
        calls.append("UnInhibit " + QString::number(cookie));
        held = 0;
    }
};

class TestScreenSaverInhibitor : public QObject {
    Q_OBJECT

private slots:
    void withoutBusNothingHappens() {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kivo-bus");
        ScreenSaverInhibitor inhibitor;
        inhibitor.setActive(true); // no call is made: nothing to wait for
        QCoreApplication::processEvents();
        inhibitor.setActive(false);
        QVERIFY(!inhibitor.active());
    }
};

class TestScreenSaverOnBus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // --nofork keeps the daemon as this QProcess's own child, so kill() reaches it; the
        // address comes out on descriptor 1, standard output.
        _daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!_daemon.waitForStarted(5000) || !_daemon.waitForReadyRead(5000))
            QSKIP("dbus-daemon is not available");
        const QByteArray address = _daemon.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection service =
            QDBusConnection::connectToBus(QString::fromUtf8(address), "kivo-fake-screensaver");
        QVERIFY(service.isConnected());
        QVERIFY(service.registerService("org.freedesktop.ScreenSaver"));
        QVERIFY(service.registerObject("/org/freedesktop/ScreenSaver", &_fake,
                                       QDBusConnection::ExportScriptableSlots));
    }
    void cleanupTestCase() {
        _daemon.kill();
        _daemon.waitForFinished();
    }

    void inhibitsWhilePlayingAndLetsGo() {
        {
            ScreenSaverInhibitor inhibitor;
            inhibitor.setActive(true);
            // The polling runs this thread's event loop, which the service's slots need in order
            // to be called at all.
            QTRY_COMPARE(_fake.held, quint32(42));
            QCOMPARE(_fake.calls.value(0), "Inhibit Kivo Player / Playing video");
            inhibitor.setActive(false);
            QTRY_COMPARE(_fake.held, quint32(0));
            // Quick changes while a call is in flight end in the last wish.
            inhibitor.setActive(true);
            inhibitor.setActive(false);
            inhibitor.setActive(true);
            QTRY_COMPARE(_fake.held, quint32(42));
        }
        // Going away releases the inhibition.
        QTRY_COMPARE(_fake.held, quint32(0));
    }

private:
    QProcess _daemon;
    FakeScreenSaver _fake;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The bus address is read once per process: the bus-less case runs in its own child.
    if (qEnvironmentVariableIsSet("KIVO_NO_BUS_CASE")) {
        TestScreenSaverInhibitor test;
        return QTest::qExec(&test, argc, argv);
    }
    TestScreenSaverOnBus test;
    int failures = QTest::qExec(&test, argc, argv);
    QProcess child;
    // This copy already holds the private bus address set by initTestCase; the child's test
    // replaces it before creating its inhibitor.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KIVO_NO_BUS_CASE", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    child.waitForFinished(60000);
    return failures + child.exitCode();
}

#include "test_screen_saver_inhibitor.moc"
