// A portal's items play from the address its create_link makes right before each start:
// the first item, a channel change, and a portal that gives none.

#include "fake_player_engine.h"
#include "player/kivo_player.h"
#include "player/screen/player_controller.h"
#include "player_screen_fixture.h"
#include "state_fixture.h"
#include "support/fake_portal.h"

#include <QTest>

using kivo::KivoPlayer;
using kivo::PlayerController;
using kivo::PlayItem;
using kivo::PlayRequest;
using kivo::RemoteKey;
using kivo::test::FakePlayerEngine;
using Command = kivo::test::EngineCommand;

namespace {

// Only observes the engine: the factory in initTestCase hands ownership to its caller, and this
// pointer stays null until that factory runs.
FakePlayerEngine* fake = nullptr;

QStringList openedUrls() {
    QStringList urls;
    for (const Command& open : fake->commandsOf(Command::Open))
        urls << open.request.url;
    return urls;
}

// Counts link requests on the portal's side, so a test can compare them with the opens the engine
// saw.
int createLinkCalls(const kivo::test::FakePortal& portal) {
    int calls = 0;
    for (const kivo::test::FakePortal::Call& call : portal.calls())
        calls += call.key == "create_link" ? 1 : 0;
    return calls;
}

} // namespace

class TestPortalPlayback : public QObject {
    Q_OBJECT

    kivo::test::PlayerScreens _screens;
    std::unique_ptr<kivo::test::FakePortal> _portal;

private slots:
    void initTestCase() {
        kivo::test::setApplicationNames();
        // The factory has to be in place before the player is first asked for its engine; the
        // check below proves the player holds this fake.
        KivoPlayer::setEngineFactory([] {
            auto engine = std::make_unique<FakePlayerEngine>();
            fake = engine.get();
            return engine;
        });
        QVERIFY(KivoPlayer::instance().engine() == fake);
    }

    void init() {
        _screens.start();
        _portal = std::make_unique<kivo::test::FakePortal>();
        // The answers come before the profile, since adding it and settling fills the catalogue
        // that the tests read.
        _portal->answerCatalogue();
        const kivo::IptvProfile box{.id = "1",
                                    .name = "Box",
                                    .type = kivo::PlaylistProfileType::portal,
                                    .serverUrl = _portal->typedAddress(),
                                    .macAddress = kivo::test::FakePortal::mac};
        kivo::test::runSync(_screens.app->addProfile(box));
        QVERIFY(kivo::test::settle(*_screens.app));
        // One engine serves all tests, so commands left from an earlier test or from start-up
        // would spoil the counts of opens.
        fake->clear();
    }

    void cleanup() {
        // The screens stop while the portal they talk to still exists; only then is it destroyed.
        _screens.stop();
        _portal.reset();
    }

    void channelsPlayFromFreshLinks() {
        const QList<kivo::LiveChannelItem> channels = _screens.app->catalogState()->catalog().liveChannels;
        QCOMPARE(channels.size(), 3);
        PlayRequest request;
        request.channels = channels;
        request.item = PlayItem::channel(channels[0]);
        auto screen = _screens.open(request);
        // The link is asked for once the first frame is drawn; the player opens it without
        // the portal's player name in front.
        QTRY_COMPARE(openedUrls(), QStringList{"http://media.example/itv?from=http://localhost/ch/10_"});
        QVERIFY(!screen->hasError());
        _screens.hideBars(*screen);
        _screens.press(*screen, RemoteKey::Down);
        QTRY_COMPARE(openedUrls().size(), 2);
        // The address carries the second channel's own command, 11 after 10_, so the link was made
        // for the new channel and not reused.
        QCOMPARE(openedUrls().at(1), QString("http://media.example/itv?from=http://localhost/ch/11"));
        // Two starts, two requests: no link is kept from the first start, and none is fetched
        // ahead.
        QCOMPARE(createLinkCalls(*_portal), 2);
    }

    void aPortalThatGivesNoLinkIsTheError() {
        const QList<kivo::VodMovieItem> movies = _screens.app->catalogState()->catalog().movies;
        QVERIFY(!movies.isEmpty());
        // Set after init has loaded the catalogue, so only the link fails. The next test gets a
        // new portal without this answer.
        _portal->answer("create_link", kivo::test::Reply{.status = 500, .body = "down"});
        PlayRequest request;
        request.item = PlayItem::movie(movies[0]);
        auto screen = _screens.open(request);
        QTRY_VERIFY(screen->hasError());
        QCOMPARE(
            screen->errorText(),
            QString(
                "The portal gave no address to play this (the server answered 500 Internal Server Error)."));
        // The failure stops the start before the engine: no empty or stale address is opened.
        QVERIFY(openedUrls().isEmpty());
        // The error is shown after a single request, without asking the portal again first.
        QCOMPARE(createLinkCalls(*_portal), 1);
    }
};

QTEST_GUILESS_MAIN(TestPortalPlayback)
#include "test_portal_playback.moc"
