// Starting on a kept catalogue: against a real Xtream server on 127.0.0.1 that can hold
// its answer, the kept list shows before the provider answers, the provider's list then
// replaces it row by row, a failure keeps it with a quiet line, and the error frame is
// left for a profile with nothing kept. The guide is kept and fetched again the same way.
#include "screens/settings/settings_controller.h"
#include "state/kept/kept_store.h"
#include "state_fixture.h"
#include "support/test_http_server.h"

#include <QSignalSpy>
#include <atomic>
#include <httplib.h>

using namespace kivo;

namespace {

// The moment the tests live at; kept files are saved relative to it.
const QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(20, 0));

// Stands in for an Xtream provider. A test sets the public fields before or between loads, and the
// route handlers read them when a request comes in. The switches are atomic because the server
// answers on a thread other than the test's; the list of names is plain and stays as built. The
// server is declared last, so it is destroyed before the fields its handlers read through this.
class Provider {
public:
    // The guide route ignores status, refuse and hold: those act on player_api.php alone, so
    // xmltv.php answers at once even while the login is held.
    Provider() {
        _server.route("/player_api.php", [this](const httplib::Request& request) { return answer(request); });
        _server.route("/xmltv.php", [](const httplib::Request&) {
            // One programme around the real present moment (the guide parser keeps only
            // programmes near it).
            const QDateTime real = QDateTime::currentDateTimeUtc();
            // Writes a time as XMLTV does, digits and then the zone. The input is already UTC, so
            // the fixed +0000 is true: 20:00 on 15 December 2026 becomes "20261215200000 +0000".
            const auto stamp = [](const QDateTime& time) {
                return time.toString("yyyyMMddHHmmss").toLatin1() + " +0000";
            };
            return test::Reply{.body = "<?xml version=\"1.0\"?><tv><channel id=\"one.tv\"/>"
                                       "<programme channel=\"one.tv\" start=\"" +
                                       stamp(real.addSecs(-3600)) + "\" stop=\"" + stamp(real.addSecs(3600)) +
                                       "\"><title>Fetched show</title></programme></tv>",
                               .contentType = "application/xml"};
        });
    }
    // A failed QVERIFY returns from the test before its own open(), so the gate is opened here
    // too. This body runs before the members are destroyed, which lets a reply still waiting go
    // out before the server goes.
    ~Provider() { gate->open(); }

    IptvProfile profile(const QString& id) const {
        return IptvProfile{.id = id,
                           .name = "TV " + id,
                           .serverUrl = _server.url(),
                           .username = "alice",
                           .password = "s3cret"};
    }
    // Counts the requests seen for a path. One load asks player_api.php several times with
    // different actions, so with account set only requests without an action in the query count.
    // That is the login, and its count tells how many loads began.
    int requests(const std::string& path, bool account = false) const {
        int count = 0;
        for (const auto& seen : _server.requests())
            count += seen.path == path && (!account || seen.query.find("action") == std::string::npos);
        return count;
    }
    // The channels this provider lists, as the catalogue load turns them into records.
    QList<LiveChannelItem> channels() const {
        QList<LiveChannelItem> list;
        for (const auto& [id, name] : names)
            list.append(channel(id, name));
        return list;
    }
    // Whole lists are compared with QCOMPARE, so each field here must equal what the load builds
    // from answer(). The stream address repeats the user name and password of profile(), and the
    // category name that of the categories answer; change them together. Every channel shares the
    // guide id "one.tv", so one programme gives each row its now/next.
    LiveChannelItem channel(const QString& id, const QString& name) const {
        return LiveChannelItem{.streamId = id,
                               .name = name,
                               .categoryId = "1",
                               .categoryName = "News",
                               .streamUrl = _server.url("/live/alice/s3cret/" + id + ".ts"),
                               .epgChannelId = "one.tv"};
    }

    std::atomic<int> status{200};
    std::atomic<bool> refuse{false};
    std::atomic<bool> hold{false};
    // Shared because a held reply takes its own reference, which keeps the gate alive for as long
    // as that reply needs it.
    std::shared_ptr<test::Gate> gate = std::make_shared<test::Gate>();
    QList<std::pair<QString, QString>> names = {{"10", "One"}, {"11", "Two"}, {"12", "Three"}};

private:
    // The checks run in order. A status other than 200 fails each action alike. A refused login is
    // still a 200, with auth 0 in the body. Hold applies to the login alone, which is enough to
    // keep a load waiting with the kept list on screen. Actions not named here get an empty list.
    test::Reply answer(const httplib::Request& request) const {
        if (status != 200)
            return test::Reply{.status = status, .body = "{}"};
        const std::string action = request.get_param_value("action");
        if (action.empty()) {
            test::Reply reply{.body = refuse ? R"({"user_info":{"auth":0}})" : R"({"user_info":{"auth":1}})"};
            if (hold)
                reply.gate = gate;
            return reply;
        }
        if (action == "get_live_categories")
            return test::Reply{.body = R"([{"category_id":"1","category_name":"News"}])"};
        if (action == "get_live_streams") {
            QByteArray body = "[";
            for (const auto& [id, name] : names) {
                // The body starts as "[" with size 1, so the first channel gets no comma and later
                // ones do. The two-argument arg() fills both places in one pass, so a name
                // containing "%1" would stay as it is. Ids go in as bare numbers and names
                // unescaped: keep ids numeric and names free of quotes and backslashes.
                body += (body.size() > 1 ? "," : "") +
                        QStringLiteral(R"({"stream_id":%1,"name":"%2",)"
                                       R"("category_id":"1","epg_channel_id":"one.tv"})")
                            .arg(id, name)
                            .toUtf8();
            }
            return test::Reply{.body = body + "]"};
        }
        return test::Reply{.body = "[]"};
    }

    test::TestHttpServer _server;
};

// Differs from the provider's default names in two places: row 1 has an old name and row 2 is
// absent. Replacing it therefore takes one change in place and one insert, which the row-by-row
// test counts.
CatalogSnapshot keptCatalogue(const Provider& provider) {
    CatalogSnapshot catalog;
    catalog.liveCategories = {{"1", "News", StreamContentKind::live}};
    catalog.liveChannels = {provider.channel("10", "One"), provider.channel("11", "Two (old name)")};
    return catalog;
}

// A guide for "one.tv" with one programme from `from` to `to` hours around now.
EpgGuide keptGuide(int from, int to) {
    // With the clock at 20:00, (-1, 1) runs from 19:00 to 21:00 and is on now, while (-3, -2) ran
    // from 17:00 to 18:00 and is over.
    EpgGuide guide;
    guide.programmesFor("one.tv").append({"Kept show", now.addSecs(from * 3600), now.addSecs(to * 3600)});
    return guide;
}

// Always 18:40, on the day of the tests' clock or daysAgo days before: 0 gives 15 December, 1
// gives 14 December. The expected notices spell out these times.
QDateTime savedAt(int daysAgo = 0) {
    return QDateTime(now.date().addDays(-daysAgo), QTime(18, 40));
}

// Profiles A (the active one) and B, with a kept list of B's own (`other`); false when
// the list could not be saved.
bool storeAWithBKept(const Provider& provider, CatalogSnapshot& other) {
    // A gets no kept list, so its first start waits for the provider. B's one channel is not among
    // the provider's three, so both the row count and the content tell the two lists apart.
    test::StateFixture::storeProfiles({provider.profile("A"), provider.profile("B")});
    test::StateFixture::storePreference(Preferences::activeProfileKey, "A");
    other = keptCatalogue(provider);
    other.liveChannels = {provider.channel("90", "B's channel")};
    return kept::KeptStore().saveCatalog("B", other, savedAt());
}

struct ModelSpy {
    explicit ModelSpy(QAbstractItemModel* model)
        : resets(model, &QAbstractItemModel::modelReset), changes(model, &QAbstractItemModel::dataChanged),
          inserts(model, &QAbstractItemModel::rowsInserted),
          removals(model, &QAbstractItemModel::rowsRemoved) {}
    QSignalSpy resets, changes, inserts, removals;
};

// A state that lives at `now` and is started as the player starts it.
class Started : public test::TestState {
public:
    // One clock for all states in the process, built on first use. Being static, it outlasts each
    // state that is given it.
    static test::ManualClock& clock() {
        static test::ManualClock atNow(now);
        return atNow;
    }

    Started() {
        // The clock goes in before start(), because the age of a kept guide and the wording of the
        // notice are judged against it.
        catalogState()->setClock(clock());
        start();
    }
    ~Started() override {
        // Lets the load end, then the file writes, then the events they posted. The fixture is
        // declared before the state in each test and so is still there while this runs.
        settle(*this);
        test::runSync(keeper().flushed());
        QCoreApplication::processEvents();
    }
    bool waitReady() {
        return QTest::qWaitFor([this] { return ready(); }, 10000);
    }
    // The kept catalogue comes in on its own thread, in the shell's first frames.
    bool waitKeptShown() {
        // Any channels end this wait, including the provider's own. A test that wants the kept
        // list must hold the provider first; with nothing kept and the provider held, this would
        // run into its timeout.
        return waitReady() &&
               QTest::qWaitFor([this] { return !catalogState()->catalog().liveChannels.isEmpty(); }, 10000);
    }
};

QString nowTitle(const AppState& state) {
    // value(0) gives a default item when the list is empty, so this can be called before channels
    // are in. No current programme gives an empty title.
    const auto [current, next] =
        state.catalogState()->nowNext(state.catalogState()->catalog().liveChannels.value(0));
    return current ? current->title : QString();
}

} // namespace

class TestKeptStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setApplicationNames(); }

    void theKeptListShowsFirstAndTheProvidersReplacesItRowByRow() {
        test::StateFixture fixture;
        Provider provider;
        provider.hold = true;
        test::StateFixture::storeProfiles({provider.profile("A")});
        const kept::KeptStore files;
        QVERIFY(files.saveCatalog("A", keptCatalogue(provider), savedAt()));

        Started state;
        QVERIFY(state.waitKeptShown());
        // The kept rows, while the provider still holds its answer.
        QCOMPARE(state.rootScreen(), AppState::RootScreen::Shell);
        QCOMPARE(state.catalogState()->catalog().liveChannels, keptCatalogue(provider).liveChannels);
        QCOMPARE(state.catalogState()->channels()->rowCount(), 2);
        QVERIFY(state.catalogState()->hasChannelsOrMovies());
        QVERIFY(QTest::qWaitFor([&] { return state.catalogState()->loading(); }));

        // Made after the kept rows are in and before the gate opens, so the signals counted below
        // belong to the replacement and not to the first filling.
        ModelSpy spy(state.catalogState()->channels());
        provider.gate->open();
        QVERIFY(test::settle(state));
        QCOMPARE(state.catalogState()->catalog().liveChannels, provider.channels());
        QVERIFY(!state.catalogState()->error());
        QCOMPARE(state.catalogState()->keptNotice(), QString());
        // Row 0 did not change and was left alone; row 1 changed in place; row 2 is new.
        QCOMPARE(spy.resets.size(), 0);
        QCOMPARE(spy.removals.size(), 0);
        QCOMPARE(spy.inserts.size(), 1);
        // The arguments of rowsInserted are parent, first and last, so index 1 is the first new
        // row.
        QCOMPARE(spy.inserts.at(0).at(1).toInt(), 2);
        QCOMPARE(spy.changes.size(), 2); // row 1's name, then now/next of every row for the guide
        QCOMPARE(spy.changes.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(spy.changes.at(0).at(1).toModelIndex().row(), 1);

        // The provider's list is what is kept now, for the next start.
        test::runSync(state.keeper().flushed());
        // Saving goes through the keeper in the background; without the flush above, this could
        // read the old file.
        const auto kept = files.loadCatalog("A");
        QVERIFY(kept);
        QCOMPARE(kept->catalog.liveChannels, provider.channels());
        // This test saved no guide itself, so a guide on disk must be the fetched one.
        QVERIFY(files.loadGuide("A"));
    }

    void aFailureKeepsTheKeptListWithAQuietLine_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("notice");
        // An HTTP 500 counts as not reached. A list saved on the clock's own day is named by time
        // alone, an older one by date as well.
        QTest::newRow("unreachable") << 500 << false << 0
                                     << "Showing the list saved at 18:40. The provider could not be reached.";
        QTest::newRow("saved yesterday")
            << 500 << false << 1
            << "Showing the list saved on 14 Dec at 18:40. The provider could not "
               "be reached.";
        QTest::newRow("refused") << 200 << true << 0
                                 << "Showing the list saved at 18:40. Login failed: check the username and "
                                    "password.";
    }
    void aFailureKeepsTheKeptListWithAQuietLine() {
        QFETCH(int, status);
        QFETCH(bool, refuse);
        QFETCH(int, daysAgo);
        QFETCH(QString, notice);
        test::StateFixture fixture;
        Provider provider;
        provider.status = status;
        provider.refuse = refuse;
        test::StateFixture::storeProfiles({provider.profile("A")});
        const kept::KeptStore files;
        QVERIFY(files.saveCatalog("A", keptCatalogue(provider), savedAt(daysAgo)));

        Started state;
        QSignalSpy noticeChanged(state.catalogState(), &CatalogState::keptNoticeChanged);
        QVERIFY(state.waitReady());
        QVERIFY(test::settle(state));
        QCOMPARE(state.catalogState()->catalog().liveChannels, keptCatalogue(provider).liveChannels);
        QVERIFY(!state.catalogState()->error()); // no error frame over a list that works
        QCOMPARE(state.catalogState()->keptNotice(), notice);
        // One signal: the line goes from empty to its text once, without being set again or
        // cleared in between.
        QCOMPARE(noticeChanged.size(), 1);
        // The failed load must leave the file readable, or the next start would have nothing to
        // show.
        QVERIFY(files.loadCatalog("A"));

        // The provider is back: the next load replaces the list and the line goes.
        provider.status = 200;
        provider.refuse = false;
        state.catalogState()->reload();
        QVERIFY(test::settle(state));
        QCOMPARE(state.catalogState()->catalog().liveChannels, provider.channels());
        QCOMPARE(state.catalogState()->keptNotice(), QString());
    }

    void withNothingKeptAFailureIsTheError() {
        test::StateFixture fixture;
        Provider provider;
        provider.status = 500;
        test::StateFixture::storeProfiles({provider.profile("A")});
        Started state;
        // Waits for the shell only, since no kept rows will come.
        QVERIFY(state.waitReady());
        QVERIFY(state.catalogState()->catalog().liveChannels.isEmpty());
        QVERIFY(test::settle(state));
        QVERIFY(state.catalogState()->error());
        QVERIFY(state.catalogState()->error()->startsWith("Could not reach the server."));
        QCOMPARE(state.catalogState()->keptNotice(), QString());
        // A failed load must not save its empty result as a kept list.
        QVERIFY(!kept::KeptStore().loadCatalog("A"));
    }

    void theKeptGuide_data() {
        QTest::addColumn<int>("hoursAgo");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("fresh") << 1 << -1 << 1 << true << false;
        QTest::newRow("just under 12 hours") << 11 << -1 << 1 << true << false;
        // Age decides the fetch, not the display: saved at 07:00 and read at 20:00, this guide is
        // 13 hours old, so it is shown and fetched again. At 11 hours it is shown and left alone.
        QTest::newRow("older than 12 hours") << 13 << -1 << 1 << true << true;
        // Only an hour old, but its one programme ended at 18:00, so there is nothing to show and
        // a fetch is due in spite of its age.
        QTest::newRow("its window has passed") << 1 << -3 << -2 << false << true;
    }
    void theKeptGuide() {
        QFETCH(int, hoursAgo);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, shown);
        QFETCH(bool, fetched);
        test::StateFixture fixture;
        Provider provider;
        provider.hold = true;
        test::StateFixture::storeProfiles({provider.profile("A")});
        const kept::KeptStore files;
        QVERIFY(files.saveCatalog("A", keptCatalogue(provider), savedAt()));
        QVERIFY(files.saveGuide("A", keptGuide(from, to), now.addSecs(-hoursAgo * 3600)));

        Started state;
        QVERIFY(state.waitKeptShown());
        QCOMPARE(nowTitle(state), shown ? QString("Kept show") : QString());
        provider.gate->open();
        QVERIFY(test::settle(state));
        QCOMPARE(provider.requests("/xmltv.php"), fetched ? 1 : 0);
        // The fetched programme lies around the real present and the state lives at a fixed time,
        // so after a fetch the title would depend on the day the test runs. It is checked only
        // where the kept guide stays.
        if (!fetched)
            QCOMPARE(nowTitle(state), QString("Kept show")); // the new catalogue keeps it
    }

    // "Reload channels and guide" fetches both, however fresh the kept guide is.
    void reloadFetchesBoth() {
        test::StateFixture fixture;
        Provider provider;
        test::StateFixture::storeProfiles({provider.profile("A")});
        const kept::KeptStore files;
        QVERIFY(files.saveCatalog("A", keptCatalogue(provider), savedAt()));
        QVERIFY(files.saveGuide("A", keptGuide(-1, 1), now.addSecs(-60)));
        Started state;
        QVERIFY(state.waitReady());
        QVERIFY(test::settle(state));
        // The baseline for the reload: the start logged in once and, with a guide one minute old,
        // fetched none. The later counts of 2 and 1 are therefore one new request each.
        QCOMPARE(provider.requests("/player_api.php", true), 1);
        QCOMPARE(provider.requests("/xmltv.php"), 0);

        SettingsController settings;
        settings.setState(&state);
        settings.reload();
        QVERIFY(test::settle(state));
        QCOMPARE(provider.requests("/player_api.php", true), 2);
        QCOMPARE(provider.requests("/xmltv.php"), 1);
    }

    // The switch shows the other profile with its kept list in one step: no moment with
    // the new profile and the old list, or with no list at all.
    void aSwitchShowsTheOtherProfilesKeptListAtOnce() {
        test::StateFixture fixture;
        Provider provider;
        CatalogSnapshot other;
        QVERIFY(storeAWithBKept(provider, other));
        Started state;
        QVERIFY(state.waitReady());
        QVERIFY(test::settle(state));

        // Set after A's load has settled, so A's login was not held and B's will be. From here on
        // the channels shown for B can only be its kept ones.
        provider.hold = true;
        QStringList seen;
        // Notes the active profile and the row count at the very moment of a signal, for example
        // "active: B with 1 rows". A mixed state that lasts for a single signal is caught this
        // way, where a check after the switch would miss it.
        const auto look = [&](const char* what) {
            seen << QStringLiteral("%1: %2 with %3 rows")
                        .arg(what, state.profileState()->activeIdText())
                        .arg(state.catalogState()->channels()->rowCount());
        };
        connect(state.profileState(), &ProfileState::activeChanged, this, [&] { look("active"); });
        connect(state.catalogState(), &CatalogState::catalogChanged, this, [&] { look("catalogue"); });
        connect(state.catalogState()->channels(), &QAbstractItemModel::modelReset, this, [&] { look("reset"); });
        connect(state.catalogState()->channels(), &QAbstractItemModel::rowsRemoved, this,
                [&] { look("removed"); });
        QVERIFY(state.switchProfileById("B"));
        // Loading from the moment of the switch, while the kept list is still being read.
        QVERIFY(state.catalogState()->loading());
        QVERIFY(QTest::qWaitFor(
            [&] { return state.catalogState()->catalog().liveChannels == other.liveChannels; }));
        QVERIFY(state.catalogState()->loading());
        // Going from three rows to one may remove rows on the way, so a "removed" step may carry
        // another count. The check for no rows below covers those steps too; its leading space
        // keeps a count such as 10 from matching.
        for (const QString& step : std::as_const(seen))
            QVERIFY2(step.contains(": B with 1 rows") || step.startsWith("removed"), qPrintable(seen.join(", ")));
        QVERIFY2(!seen.join(",").contains(" 0 rows"), qPrintable(seen.join(", ")));
        // The lambdas refer to locals declared after the state, which are gone by the time its
        // destructor settles and runs events. Disconnecting also keeps the provider's rows out of
        // the record.
        disconnect(state.profileState(), nullptr, this, nullptr);
        disconnect(state.catalogState(), nullptr, this, nullptr);
        disconnect(state.catalogState()->channels(), nullptr, this, nullptr);
        provider.gate->open();
        QVERIFY(test::settle(state));
        QCOMPARE(state.catalogState()->catalog().liveChannels, provider.channels());
    }

    void deletingAProfileDeletesItsKeptFiles() {
        test::StateFixture fixture;
        test::StateFixture::storeProfiles({test::demoProfile("A"), test::demoProfile("B")});
        test::StateFixture::storePreference(Preferences::activeProfileKey, "A");
        const kept::KeptStore files;
        for (const QString id : {"A", "B"}) {
            // An empty catalogue will do, since this test looks at whether the files exist and not
            // at what they hold.
            QVERIFY(files.saveCatalog(id, CatalogSnapshot{}, savedAt()));
            QVERIFY(files.saveGuide(id, keptGuide(-1, 1), savedAt()));
        }
        test::TestState state;
        test::runSync(state.initStorage());
        state.deleteProfile(*state.profileState()->profileById("B"));
        // The files are removed through the keeper as well, so its queue must be empty before
        // looking. A's files are checked too, to show that the removal goes by profile id.
        test::runSync(state.keeper().flushed());
        QVERIFY(!QFile::exists(files.pathOf("B", kept::Kind::catalog)));
        QVERIFY(!QFile::exists(files.pathOf("B", kept::Kind::guide)));
        QVERIFY(QFile::exists(files.pathOf("A", kept::Kind::catalog)));
        QVERIFY(QFile::exists(files.pathOf("A", kept::Kind::guide)));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file;
// without it the class's meta-object is missing at link time.
QTEST_MAIN(TestKeptStart)
#include "test_kept_start.moc"
