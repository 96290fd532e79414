/*
 * Checks what the tool prints, returns as exit status and stores when it talks to a portal. A test
 * creates a StateFixture, then a FakePortal loaded with replies, and only then starts the tool
 * with the portal's typed address and a MAC address. Results are read back from the two output
 * streams or, for a stored account, by a TestState opened on the same storage after the tool has
 * ended. The fixture therefore has to outlive both the tool run and that state.
 */
#include "state_fixture.h"
#include "support/fake_portal.h"
#include "support/kivo_cli.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace kivo;

// kivo-cli's portal commands, run as the real tool against a fake portal.
class TestPortalCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setApplicationNames(); }

    void catalogAsJson() {
        test::StateFixture fixture;
        test::FakePortal portal;
        portal.answerCatalogue();
        const test::CliRun run =
            test::runKivoCli({"catalog", "portal", portal.typedAddress(), "00:1a:79:12:ab:cd", "--json"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The progress line goes to the error stream, which leaves standard output as pure JSON
        // for the parsing below. The whole stream is compared, so one extra warning would fail
        // this test.
        QCOMPARE(
            run.err,
            QStringLiteral("Loading the portal catalogue of %1/stalker_portal ...\n").arg(portal.origin()));
        // QJsonObject returns its keys sorted, so the expected names are in alphabetical order,
        // not in the order the tool wrote them.
        const QJsonObject doc = QJsonDocument::fromJson(run.out).object();
        // The shape of every other source's catalogue.
        QCOMPARE(doc.keys(), (QStringList{"guide", "liveCategories", "liveChannels", "movieCategories",
                                          "movies", "series", "seriesCategories"}));
        const QJsonObject channel = doc["liveChannels"].toArray().at(0).toObject();
        QCOMPARE(channel["name"].toString(), QStringLiteral("One News"));
        QCOMPARE(channel["categoryName"].toString(), QStringLiteral("News"));
        QCOMPARE(channel["epgChannelId"].toString(), QStringLiteral("one.news"));
        QCOMPARE(doc["liveChannels"].toArray().size(), 3);
        const QJsonObject film = doc["movies"].toArray().at(0).toObject();
        QCOMPARE(film["name"].toString(), QStringLiteral("First Film"));
        QCOMPARE(film["categoryName"].toString(), QStringLiteral("Films"));
        QCOMPARE(doc["movies"].toArray().size(), 4);
        const QJsonObject show = doc["series"].toArray().at(0).toObject();
        QCOMPARE(show["name"].toString(), QStringLiteral("A Show"));
        QCOMPARE(show["categoryName"].toString(), QStringLiteral("Films"));
        // The checks go down one path, first series, first season, then its episodes, so a season
        // without its nested list gives size 0 here.
        const QJsonArray episodes = show["seasons"].toArray().at(0).toObject()["episodes"].toArray();
        QCOMPARE(episodes.size(), 3);
        QCOMPARE(episodes.at(2).toObject()["episodeNum"].toInt(), 3);
        QVERIFY(doc["guide"].toObject().contains("one.news"));
    }

    // Each row holds the command without address and MAC, the get_profile reply, and the end of
    // the expected error text. An empty "js" array, in place of an object, stands for a MAC the
    // portal does not know.
    void refusalsInPlainWords_data() {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("message");
        QTest::newRow("catalogue, unknown MAC")
            << QStringList{"catalog", "portal"} << QByteArray(R"({"js":[]})")
            << "This portal does not know the MAC address 00:1A:79:12:AB:CD.\n";
        QTest::newRow("add, blocked")
            << QStringList{"profile", "add", "portal", "Box"}
            << QByteArray(R"({"js":{"id":"7","blocked":"1"}})") << "The portal account is blocked.\n";
        QTest::newRow("add, expired")
            << QStringList{"profile", "add", "portal", "Box"} << QByteArray(R"({"js":{"id":"7","status":1}})")
            << "The portal account has expired.\n";
    }

    void refusalsInPlainWords() {
        QFETCH(QStringList, command);
        QFETCH(QByteArray, profile);
        QFETCH(QString, message);
        test::StateFixture fixture;
        test::FakePortal portal;
        portal.answerCatalogue();
        // Given after answerCatalogue(), so that the row's refusal is the last reply set for
        // get_profile.
        portal.answer("get_profile", test::Reply{.body = profile});
        // The address and the MAC are appended to the fetched copy of the command, which works
        // because both commands take them last.
        const test::CliRun run = test::runKivoCli(command << portal.typedAddress() << test::FakePortal::mac);
        QCOMPARE(run.exitCode, 1);
        // Only the end is compared, because a progress line may come before the refusal, as it
        // does in catalogAsJson().
        QVERIFY2(run.err.endsWith(message), qPrintable(run.err));
    }

    void profileAddPortal() {
        test::StateFixture fixture;
        test::FakePortal portal;
        portal.answerCatalogue();
        const test::CliRun run = test::runKivoCli({"profile", "add", "portal", "Living room",
                                                   portal.typedAddress(), test::FakePortal::mac, "--json"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QJsonObject added = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(added.value("type").toString(), QStringLiteral("portal"));
        QCOMPARE(added.value("name").toString(), QStringLiteral("Living room"));
        // The maker's part of the MAC is shown, the device's own part is not.
        QCOMPARE(added.value("macAddress").toString(), QStringLiteral("00:1A:79:•••"));
        QCOMPARE(added.value("active").toBool(), true);

        // The player sees what the tool stored, and its kept catalogue.
        test::TestState state;
        // Runs after the tool has exited, so what is read here can only come from storage.
        test::runSync(state.initStorage());
        QCOMPARE(state.profileState()->profiles().size(), 1);
        QCOMPARE(state.profileState()->active()->type, PlaylistProfileType::portal);
        // The full MAC is stored even though the JSON above masks its last three bytes; a masked
        // value written back would fail here.
        QCOMPARE(state.profileState()->active()->macAddress, QString::fromLatin1(test::FakePortal::mac));
        QCOMPARE(state.profileState()->active()->serverUrl, portal.typedAddress());
    }
};

QTEST_MAIN(TestPortalCli)
#include "test_portal_cli.moc"
