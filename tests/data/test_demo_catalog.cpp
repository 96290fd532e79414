/*
 * Checks the demo catalogue: which entries share a stream address, which channels have a guide,
 * and how the guide's times follow the clock handed in. Two tests build it directly from a time,
 * and the last also loads it through a demo profile, so both ways must agree on everything but the
 * guide.
 */
#include "data/iptv_client_service.h"
#include "support/manual_clock.h"
#include "support/run_sync.h"

#include <QtTest>

using namespace kivo;
using namespace std::chrono_literals;

class TestDemoCatalog : public QObject {
    Q_OBJECT
private slots:
    void sharedStreamsAndCategories() {
        const CatalogSnapshot s = IptvClientService::buildDemoCatalog(QDateTime::currentDateTime());
        QCOMPARE(s.liveChannels.size(), 3);
        QCOMPARE(s.movies.size(), 2);
        QCOMPARE(s.series.size(), 1);
        QCOMPARE(s.movies[0].streamUrl, s.liveChannels[1].streamUrl); // mov_sintel = ch_sintel_multisub
        const auto* season = s.series[0].seasons.find(1);
        QVERIFY(season && season->size() == 2);
        QCOMPARE(season->at(0).streamUrl, s.liveChannels[2].streamUrl); // ep_101 = ch_mux_uhd
        QCOMPARE(s.movies[0].categoryName, QStringLiteral("Open Cinema"));
        // The category's own name is longer than the name its film carries, so the two cannot be
        // compared as equal text.
        QCOMPARE(s.movieCategories[0].categoryName,
                 QStringLiteral("Open Cinema (Multi-Subtitles & Multi-Audio)"));
        for (const auto& c : s.liveChannels)
            QVERIFY2(c.streamUrl.startsWith("https://") && c.logoUrl.isEmpty(), qPrintable(c.streamId));
    }

    void guideFollowsTheClockAndSkipsMux() {
        const QDateTime before = QDateTime(QDate(2026, 5, 4), QTime(21, 30));
        const CatalogSnapshot s = IptvClientService::buildDemoCatalog(before);
        QCOMPARE(s.guide.channelIds(), (QStringList{"apple_cc", "sintel_tv"}));
        QVERIFY(!s.guide.find(QStringLiteral("mux_hd")));
        const EpgProgramItem& cc = s.guide.find("apple_cc")->at(0);
        QCOMPARE(cc.start.secsTo(cc.stop), 3600);
        // The programme began 20 minutes before the given time: for 21:30 it starts at 21:10,
        // secsTo() gives -1200, and adding 1200 leaves 0. A difference of up to two seconds
        // passes.
        QVERIFY(qAbs(before.secsTo(cc.start) + 20 * 60) <= 2);
        const EpgProgramItem& sintel = s.guide.find("sintel_tv")->at(0);
        QVERIFY(qAbs(before.secsTo(sintel.start) + 10 * 60) <= 2);
        QCOMPARE(sintel.start.secsTo(sintel.stop), 3600);
    }

    void repeatedCallsDifferOnlyInGuideTimes() {
        test::ManualClock clock;
        const CatalogSnapshot a = IptvClientService::buildDemoCatalog(clock.wallTime());
        // Moves the wall time by more than a second, so that the second guide differs even if its
        // times hold whole seconds only.
        clock.advance(1100ms);
        IptvClientService service;
        service.setClock(clock);
        const CatalogSnapshot b =
            test::runSync(service.loadProfileCatalog(IptvProfile{.type = PlaylistProfileType::demo}));
        QCOMPARE(b.withGuide({}), a.withGuide({}));
        QVERIFY(a.guide != b.guide);
    }
};

QTEST_GUILESS_MAIN(TestDemoCatalog)
#include "test_demo_catalog.moc"
