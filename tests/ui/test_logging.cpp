// Each subsystem logs under its own category, quiet below information until a rule turns its
// debug lines on, and the lines the program writes carry their subsystem's category, from
// C++ and from QML alike.
#include "app/app_log.h"
#include "data/data_log.h"
#include "net/net_log.h"
#include "player/player_log.h"
#include "quick_fixture.h"
#include "remote/remote_log.h"
#include "screens/screens_log.h"
#include "state/state_log.h"
#include "subtitles/subtitles_log.h"
#include "ui/router.h"
#include "ui/ui_log.h"

#include <QMutex>
#include <QtTest>

using namespace kivo;

namespace {

using CategoryFunction = const QLoggingCategory& (*)();

// Owns copies of what the handler is handed: the context and its category pointer belong to the
// logging call, while these lines are read after it has returned.
struct Line {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Static because qInstallMessageHandler() takes a plain function, which has no catcher object to
// write into. keepLine() and caught() reach the list under linesMutex().
QList<Line>& lines() {
    static QList<Line> kept;
    return kept;
}
QMutex& linesMutex() {
    static QMutex mutex;
    return mutex;
}
// Qt calls the handler on whichever thread logs, hence the lock. Nothing is passed on to the
// previous handler, so caught lines do not show in the test's output.
void keepLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const QMutexLocker lock(&linesMutex());
    lines().append({type, QByteArray(context.category), text});
}

// The lines logged while it lives.
class LogCatcher {
public:
    // Clearing comes before installing, so the list starts without the lines of an earlier
    // catcher.
    LogCatcher() {
        lines().clear();
        _previous = qInstallMessageHandler(keepLine);
    }
    // Catchers must end in the reverse order of their making, or a stale handler is put back.
    ~LogCatcher() { qInstallMessageHandler(_previous); }
    // A copy would put the previous handler back a second time.
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;

    // Returns a copy taken under the lock, so the caller can walk it while further lines arrive.
    static QList<Line> caught() {
        const QMutexLocker lock(&linesMutex());
        return lines();
    }
    // Gives one entry for each matching line, in the order logged and with duplicates kept.
    // Comparing with a one-entry list therefore also proves that the line was written exactly
    // once.
    static QByteArrayList categoriesOf(const QString& containing) {
        QByteArrayList found;
        for (const Line& line : caught()) {
            if (line.text.contains(containing))
                found.append(line.category);
        }
        return found;
    }

private:
    QtMessageHandler _previous = nullptr;
};

} // namespace

// Lets QTest carry the function pointer through a QVariant, as the data column and QFETCH need.
Q_DECLARE_METATYPE(CategoryFunction)

class TestLogging : public QObject {
    Q_OBJECT

private slots:
    // Filter rules are process-wide, so a row's rule would otherwise outlive it.
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void aRuleTurnsOnTheDebugLinesOfOneSubsystem_data() {
        QTest::addColumn<CategoryFunction>("category");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("net") << CategoryFunction(&lcNet) << QByteArray("kivo.net");
        QTest::newRow("data") << CategoryFunction(&lcData) << QByteArray("kivo.data");
        QTest::newRow("state") << CategoryFunction(&lcState) << QByteArray("kivo.state");
        QTest::newRow("player") << CategoryFunction(&lcPlayer) << QByteArray("kivo.player");
        QTest::newRow("subtitles") << CategoryFunction(&lcSubtitles) << QByteArray("kivo.subtitles");
        QTest::newRow("remote") << CategoryFunction(&lcRemote) << QByteArray("kivo.remote");
        QTest::newRow("ui") << CategoryFunction(&lcUi) << QByteArray("kivo.ui");
        QTest::newRow("screens") << CategoryFunction(&lcScreens) << QByteArray("kivo.screens");
        QTest::newRow("app") << CategoryFunction(&lcApp) << QByteArray("kivo.app");
    }
    void aRuleTurnsOnTheDebugLinesOfOneSubsystem() {
        QFETCH(CategoryFunction, category);
        QFETCH(QByteArray, name);
        const QLoggingCategory& log = category();
        QCOMPARE(QByteArray(log.categoryName()), name);
        QVERIFY(log.isWarningEnabled());
        QVERIFY(log.isInfoEnabled());
        // Checked before the rule is set; otherwise the later check could pass without the rule
        // having done anything.
        QVERIFY(!log.isDebugEnabled());

        // As QT_LOGGING_RULES would: this subsystem's debug lines on, no other's.
        QLoggingCategory::setFilterRules(QString::fromLatin1(name + ".debug=true"));
        QVERIFY(log.isDebugEnabled());
        // The neighbour must differ from the category under test: the kivo.player row looks at
        // net, each other row at player.
        const QLoggingCategory& other = name == "kivo.player" ? lcNet() : lcPlayer();
        QVERIFY(!other.isDebugEnabled());

        const LogCatcher catcher;
        // The macro calls category() itself, so it is given the function and not the object in
        // log.
        qCDebug(category) << "a debug line";
        const QList<Line> caught = LogCatcher::caught();
        // The size is checked first because first() on an empty list is not allowed.
        QCOMPARE(caught.size(), 1);
        QCOMPARE(caught.first().category, name);
    }

    // A receiver that takes no remote keys is a mistake in the QML: the warning is the
    // input layer's.
    void aWrongKeyReceiverIsWarnedOfUnderTheUiCategory() {
        // Installed before the scene, because building the scene is what provokes the warning.
        const LogCatcher catcher;
        test::QuickScene scene(R"(
            import QtQuick
            import Kivo.Ui
            Item {
                Item { RemoteKeys.receiver: Item {} }
            }
        )");
        QVERIFY(scene.ok);
        QCOMPARE(LogCatcher::categoriesOf(QStringLiteral("takes no remote keys")), QByteArrayList{"kivo.ui"});
    }

    // The navigator, written in QML, logs under the same category as the C++ of its layer.
    void aRouteThatCannotBeOpenedIsWarnedOfUnderTheUiCategory() {
        const LogCatcher catcher;
        test::QuickScene scene(R"(
            import QtQuick
            import Kivo.Ui
            Navigator {}
        )");
        QVERIFY(scene.ok);
        // The component is compiled from the inline text, and the URL only names it. Item has no
        // such property, so the component ends in error.
        QQmlComponent broken(&scene.engine);
        broken.setData("import QtQuick\nItem { notAProperty: 1 }\n",
                       QUrl(QStringLiteral("qrc:/no/Such.qml")));
        qobject_cast<Router*>(scene.root.get())->pushComponent(&broken);
        QCOMPARE(LogCatcher::categoriesOf(QStringLiteral("cannot open")), QByteArrayList{"kivo.ui"});
    }
};

// The scenes need a GUI application, which the guiless main would not create.
QTEST_MAIN(TestLogging)
#include "test_logging.moc"
