// kivo-cli profile show ID [--kept]: the profile without its password, and what the
// player keeps of its catalogue and guide, as the player itself wrote it.
#include "state/kept/kept_store.h"
#include "state_fixture.h"
#include "support/kivo_cli.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace kivo;

namespace {

// The commands below repeat the id as text, so the two change together. The password is a word
// found in no other field, so meeting it in the printed text means the password itself was shown.
const IptvProfile account{.id = "1734",
                          .name = "Living room",
                          .serverUrl = "http://127.0.0.1:9",
                          .username = "alice",
                          .password = "s3cret"};

// QVERIFY2 leaves its function with a bare return, which a function returning a value can't hold,
// so it sits in a lambda. A failed run is therefore recorded but doesn't stop this function: the
// caller goes on with whatever the output parsed to, an empty object if it is not JSON.
QJsonObject shownJson(const QStringList& arguments) {
    const test::CliRun run = test::runKivoCli(arguments);
    [&] { QVERIFY2(run.exitCode == 0, qPrintable(run.err)); }();
    return QJsonDocument::fromJson(run.out).object();
}

} // namespace

class TestProfileShowCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setApplicationNames(); }

    void showsWhatIsKeptAndHowOld() {
        test::StateFixture fixture;
        test::StateFixture::storeProfiles({account});

        QJsonObject shown = shownJson({"profile", "show", "1734", "--kept", "--json"});
        QCOMPARE(shown.value("name").toString(), QString("Living room"));
        QVERIFY(!shown.contains("password"));
        // isNull() holds for an explicit JSON null and not for an absent key, which reads as
        // undefined, so the tool has to print both keys even when nothing is kept.
        QVERIFY(shown.value("kept").toObject().value("catalog").isNull());
        QVERIFY(shown.value("kept").toObject().value("guide").isNull());

        const QDateTime twoHoursAgo = QDateTime::currentDateTime().addSecs(-2 * 3600);
        CatalogSnapshot catalog;
        catalog.liveChannels = {{.streamId = "1"}, {.streamId = "2"}, {.streamId = "3"}};
        catalog.movies = {{.streamId = "10"}};
        EpgGuide guide;
        guide.programmesFor("one.tv") = {{"Now", twoHoursAgo, QDateTime::currentDateTime().addSecs(3600)}};
        const kept::KeptStore files;
        QVERIFY(files.saveCatalog(account.id, catalog, twoHoursAgo));
        QVERIFY(files.saveGuide(account.id, guide, twoHoursAgo));

        shown = shownJson({"profile", "show", "1734", "--kept", "--json"});
        const QJsonObject kept = shown.value("kept").toObject().value("catalog").toObject();
        QCOMPARE(kept.value("liveChannels").toInt(), 3);
        QCOMPARE(kept.value("movies").toInt(), 1);
        QCOMPARE(kept.value("series").toInt(), 0);
        // The tool works out the age later than twoHoursAgo was taken, so it may exceed 7200 a
        // little; two minutes leave room for a slow machine.
        QVERIFY(qAbs(kept.value("ageSeconds").toInteger() - 7200) < 120);
        // Compared in whole seconds, because Qt::ISODate text carries no milliseconds while
        // twoHoursAgo does.
        QCOMPARE(QDateTime::fromString(kept.value("savedAt").toString(), Qt::ISODate).toSecsSinceEpoch(),
                 twoHoursAgo.toSecsSinceEpoch());
        const QJsonObject keptGuide = shown.value("kept").toObject().value("guide").toObject();
        QCOMPARE(keptGuide.value("channels").toInt(), 1);
        QCOMPARE(keptGuide.value("programmes").toInt(), 1);

        const test::CliRun text = test::runKivoCli({"profile", "show", "1734", "--kept"});
        QCOMPARE(text.exitCode, 0);
        const QString out = QString::fromUtf8(text.out);
        QVERIFY2(out.contains("Kept catalogue: 3 live channels, 1 movies, 0 series, saved ") &&
                     out.contains("(2 h ago)") && out.contains("Kept guide: 1 channels, 1 programmes"),
                 qPrintable(out));
        QVERIFY(!out.contains("s3cret"));
    }

    // The tool reads what the player would: a damaged file is nothing kept.
    void aDamagedFileIsNothingKept() {
        test::StateFixture fixture;
        test::StateFixture::storeProfiles({account});
        const kept::KeptStore files;
        QVERIFY(files.saveCatalog(account.id, CatalogSnapshot{}, QDateTime::currentDateTime()));
        QFile file(files.pathOf(account.id, kept::Kind::catalog));
        // ReadWrite keeps the saved bytes; WriteOnly alone would empty the file, and the test
        // would then be about an empty file instead of one cut short.
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.resize(file.size() / 2);
        file.close();
        const QJsonObject shown = shownJson({"profile", "show", "1734", "--kept", "--json"});
        QVERIFY(shown.value("kept").toObject().value("catalog").isNull());
    }

    void anUnknownIdFails() {
        test::StateFixture fixture;
        // shownJson is no use here, since it demands exit code 0. No profile has been stored, so
        // 99 is unknown.
        const test::CliRun run = test::runKivoCli({"profile", "show", "99", "--kept"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("There is no profile with the id 99."), qPrintable(run.err));
    }
};

QTEST_MAIN(TestProfileShowCli)
#include "test_profile_show_cli.moc"
