// Past programmes of the active account against a local Xtream server that serves some
// archive forms and refuses others: the fall-back order, the form remembered for the
// account, the server's clock, the session's listings and a seek inside a programme.
#include "net/http_client.h"
#include "state/catalog_state.h"
#include "state/catchup_service.h"
#include "state/profile_state.h"
#include "support/manual_clock.h"
#include "support/run_sync.h"
#include "support/test_http_server.h"

#include <QTimeZone>
#include <QtTest>
#include <httplib.h>
#include <mutex>

using namespace kivo;

namespace {

QDateTime utc(const char* text) {
    QDateTime at = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    at.setTimeZone(QTimeZone::utc());
    return at;
}

// 18:00-19:30 UTC, seen at 20:00.
const ArchiveProgramme evening{utc("2026-06-01T18:00:00"), utc("2026-06-01T19:30:00"), {}, std::nullopt};

// A provider whose archive answers some forms. It records the paths asked.
struct Provider {
    kivo::test::TestHttpServer server;
    std::mutex mutex;
    QStringList asked;
    int listingRequests = 0;
    // Status per form: .ts of /timeshift, .m3u8 of /timeshift, /timeshifts, timeshift.php.
    int statuses[4] = {404, 200, 200, 200};

    Provider() {
        server.fallback([this](const httplib::Request& request) {
            const std::lock_guard lock(mutex);
            const QString path = QString::fromStdString(request.path);
            if (path == "/player_api.php") {
                ++listingRequests;
                return kivo::test::Reply{.body =
                                             "{\"epg_listings\":[{\"title\":\"Gone\",\"start_timestamp\":"
                                             "1780250400,\"stop_timestamp\":1780254000,\"has_archive\":0}]}"};
            }
            asked.append(path);
            int form = 3;
            if (path.startsWith("/timeshift/"))
                form = path.endsWith(".m3u8") ? 1 : 0;
            else if (path.startsWith("/timeshifts/"))
                form = 2;
            const int status = statuses[form];
            return kivo::test::Reply{.status = status,
                                     .body = QByteArray(status < 300 ? 1 << 20 : 8, 'G'),
                                     .contentType = "video/mp2t"};
        });
    }
    QStringList takeAsked() {
        const std::lock_guard lock(mutex);
        return std::exchange(asked, {});
    }
};

struct Account {
    kivo::test::ManualClock clock{utc("2026-06-01T20:00:00")};
    ProfileState profiles;
    CatalogState catalog;
    HttpClient http{HttpOptions{}};
    CatchupService catchup{&profiles, &catalog, nullptr, http};

    explicit Account(const Provider& provider, QString serverClock = {}) {
        IptvProfile profile;
        profile.id = QStringLiteral("7");
        profile.serverUrl = provider.server.url();
        profile.username = QStringLiteral("alice");
        profile.password = QStringLiteral("s3cret");
        profile.serverClock = std::move(serverClock);
        profiles.setProfiles({profile});
        profiles.setActive(profile);
        catalog.setClock(clock);
    }
};

LiveChannelItem archiveChannel() {
    LiveChannelItem channel;
    channel.streamId = QStringLiteral("42");
    channel.name = QStringLiteral("Archive One");
    channel.archive = {.days = 3, .mode = ArchiveMode::xtream};
    return channel;
}

} // namespace

class TestCatchupService : public QObject {
    Q_OBJECT

private slots:
    // The .ts form is refused, the .m3u8 one plays: it is remembered, and asked first next time.
    void theFormThatWorkedIsRemembered() {
        Provider provider;
        Account account(provider, QStringLiteral("Europe/Berlin"));
        const CatchupAddress first =
            kivo::test::runSync(account.catchup.catchupPlayRequest(archiveChannel(), evening));
        QCOMPARE(provider.takeAsked(), (QStringList{"/timeshift/alice/s3cret/90/2026-06-01:20-00/42.ts",
                                                    "/timeshift/alice/s3cret/90/2026-06-01:20-00/42.m3u8"}));
        QCOMPARE(first.address, provider.server.url("/timeshift/alice/s3cret/90/2026-06-01:20-00/42.m3u8"));
        QVERIFY(!first.seeksByAddress); // an HLS playlist of the whole programme
        QCOMPARE(account.profiles.active()->archiveForm, QStringLiteral("timeshift-hls"));
        QCOMPARE(account.profiles.profiles().first().archiveForm, QStringLiteral("timeshift-hls"));

        kivo::test::runSync(account.catchup.catchupPlayRequest(archiveChannel(), evening));
        QCOMPARE(provider.takeAsked(), (QStringList{"/timeshift/alice/s3cret/90/2026-06-01:20-00/42.m3u8"}));

        // The server stops serving it: the others are asked, and the new one kept.
        provider.statuses[1] = 500;
        const CatchupAddress moved =
            kivo::test::runSync(account.catchup.catchupPlayRequest(archiveChannel(), evening));
        QCOMPARE(provider.takeAsked().size(), 3);
        QVERIFY(moved.address.contains("/timeshifts/"));
        QCOMPARE(account.profiles.active()->archiveForm, QStringLiteral("timeshifts-ts"));
    }

    // The clock a load tells is kept with the profile, and the addresses follow it.
    void theClockOfTheLoadIsKept() {
        Provider provider;
        Account account(provider);
        CatalogSnapshot loaded;
        loaded.serverClock = QStringLiteral("UTC+03:00");
        account.catalog.setCatalog(loaded);
        QCOMPARE(account.profiles.active()->serverClock, QStringLiteral("UTC+03:00"));
        provider.statuses[0] = 200;
        const CatchupAddress address =
            kivo::test::runSync(account.catchup.catchupPlayRequest(archiveChannel(), evening));
        QVERIFY2(address.address.contains("/2026-06-01:21-00/42.ts"), qPrintable(address.address));
    }

    // A seek inside a programme whose answer is a stream from its start: a new address
    // from the seek's minute, the seconds after it skipped.
    void aSeekRebuildsTheAddress() {
        Provider provider;
        provider.statuses[0] = 200;
        Account account(provider);
        const CatchupAddress address =
            kivo::test::runSync(account.catchup.catchupPlayRequest(archiveChannel(), evening, 1530));
        QCOMPARE(address.address, provider.server.url("/timeshift/alice/s3cret/65/2026-06-01:18-25/42.ts"));
        QCOMPARE(address.offsetSeconds, qint64(1500));
        QCOMPARE(address.skipSeconds, qint64(30));
        QVERIFY(address.seeksByAddress);
        QCOMPARE(address.programme.start, evening.start);
    }

    void failures_data() {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("text");
        QTest::newRow("every form 404") << QList<int>{404, 404, 404, 404} << evening.start
                                        << "This programme is no longer in the archive.";
        QTest::newRow("refused") << QList<int>{403, 403, 500, 404} << evening.start
                                 << "The provider refused the archive.";
        QTest::newRow("before the window, nothing asked")
            << QList<int>{200, 200, 200, 200} << utc("2026-05-28T18:00:00")
            << "This programme is no longer in the archive.";
    }
    void failures() {
        QFETCH(QList<int>, statuses);
        QFETCH(QDateTime, start);
        QFETCH(QString, text);
        Provider provider;
        for (int i = 0; i < 4; ++i)
            provider.statuses[i] = statuses[i];
        Account account(provider);
        try {
            kivo::test::runSync(
                account.catchup.catchupPlayRequest(archiveChannel(), {start, start.addSecs(3600), {}, {}}));
            QFAIL("the programme played");
        } catch (const CatchupRefused& refused) {
            QCOMPARE(refused.description(), text);
        }
        QVERIFY(account.profiles.active()->archiveForm.isEmpty());
    }

    // The provider's listing is asked once a session; where it says a programme is gone,
    // the mark goes and nothing is asked.
    void theListingIsAskedOnce() {
        Provider provider;
        Account account(provider);
        const ArchiveProgramme gone{utc("2026-05-31T18:00:00"), utc("2026-05-31T19:00:00"), {}, std::nullopt};
        QVERIFY(account.catchup.isPlayable(archiveChannel(), gone));
        QCOMPARE(kivo::test::runSync(account.catchup.archiveListings(archiveChannel())).size(), 1);
        QCOMPARE(kivo::test::runSync(account.catchup.archiveListings(archiveChannel())).size(), 1);
        QCOMPARE(provider.listingRequests, 1);
        QVERIFY(!account.catchup.isPlayable(archiveChannel(), gone));
        QVERIFY(account.catchup.isPlayable(archiveChannel(), evening));
        QVERIFY_THROWS_EXCEPTION(
            CatchupRefused, kivo::test::runSync(account.catchup.catchupPlayRequest(archiveChannel(), gone)));
        QVERIFY(provider.takeAsked().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCatchupService)
#include "test_catchup_service.moc"
