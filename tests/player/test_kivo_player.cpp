/*
 * Drives the KivoPlayer singleton against a fake engine, so both directions of its traffic can be
 * checked without any media. Events pushed in with fake->send() enter through the sink the player
 * gave the engine, and are read back through the player's getters and signals. Calls on the player
 * go the other way and are read from fake->commands as a name and an argument map. One player
 * serves the whole run, so its state carries over from test to test, and a test that depends on a
 * starting state first sends the events that produce it.
 */
#include "fake_player_engine.h"
#include "player/kivo_player.h"
#include "support/run_sync.h"

#include <QMetaProperty>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using kivo::KivoPlayer;
using kivo::TrackInfo;
using kivo::test::FakePlayerEngine;
using kivo::test::runSync;

namespace {

// Not owned here: the unique_ptr handed out by the factory in initTestCase owns the engine. It
// stays null until that factory has run.
FakePlayerEngine* fake = nullptr;

// The engine factory must be set before the first call, which is why initTestCase installs it
// before it touches the player.
KivoPlayer& player() {
    return KivoPlayer::instance();
}

// Positions are doubles so that a test can send fractions of a millisecond. A durationMs of 0
// stands for an unknown length. Flags without a parameter are false, and a test that needs them
// otherwise inserts over the key.
QVariantMap state(double positionMs, double durationMs, bool playing = true) {
    return {{"type", "state"},    {"positionMs", positionMs}, {"durationMs", durationMs}, {"bufferedMs", 0},
            {"playing", playing}, {"buffering", false},       {"ended", false},           {"live", false}};
}

// A channels value of -1 means that the count is not known; the index goes out under the key
// "track".
QVariantMap track(int group, int index, const QString& label, const QString& language, const QString& codec,
                  int channels, bool selected) {
    return {{"group", group}, {"track", index},       {"label", label},      {"language", language},
            {"codec", codec}, {"channels", channels}, {"selected", selected}};
}

// The single text track is selected exactly when textOn is true, so flipping textOn changes two
// properties at once: the text track list and the flag itself.
QVariantMap tracksOf(const QVariantList& audio, bool textOn) {
    return {{"type", "tracks"},
            {"audio", audio},
            {"text", QVariantList{track(1, 0, "", "fa", "", -1, textOn)}},
            {"textOn", textOn}};
}

// Records which of the facade's property signals fire, by property name, in order.
class PropertySignals : public QObject {
public:
    explicit PropertySignals(QObject* source) {
        const QMetaObject* meta = source->metaObject();
        // Starting at propertyOffset() leaves out inherited properties such as QObject's
        // objectName.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString name = QString::fromLatin1(property.name());
            const QMetaMethod signal = property.notifySignal();
            // A set keeps a shared signal once, so its size tells how many distinct signals the
            // properties have.
            notifyNames.insert(QString::fromLatin1(signal.name()));
            // QSignalSpy cannot be copied, and the elements of a QList must be, hence the
            // shared_ptr.
            _spies.append({name, std::make_shared<QSignalSpy>(source, signal)});
        }
    }
    // Names come out in the order the meta-object lists the properties, whatever order the signals
    // fired in, so expected lists must follow that order too. A signal that fired twice reads
    // "playing ×2", which makes a repeated notification fail a plain comparison.
    QStringList fired() const {
        QStringList names;
        for (const auto& [name, spy] : _spies)
            if (!spy->isEmpty())
                names.append(name + (spy->size() > 1 ? QStringLiteral(" ×%1").arg(spy->size()) : QString()));
        return names;
    }
    QSet<QString> notifyNames;

private:
    QList<QPair<QString, std::shared_ptr<QSignalSpy>>> _spies;
};

} // namespace

class TestKivoPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        KivoPlayer::setEngineFactory([](kivo::PlayerEngine::EventSink sink) {
            auto engine = std::make_unique<FakePlayerEngine>(std::move(sink));
            // The raw pointer is taken before the return moves ownership to the player.
            fake = engine.get();
            return engine;
        });
        QVERIFY(player().desktop() == fake);
    }
    // Qt Test runs this before each test and again before each data row, so command counts start
    // afresh. The player itself is not reset.
    void init() { fake->clear(); }

    void openResetsStateAndSendsTheWholeMap() {
        // These events give the player an error, tracks and a position, so that the reset by open
        // has something to clear.
        fake->send(QVariantMap{{"type", "error"}, {"message", "Broken"}});
        fake->send(QVariantMap{{"type", "tracks"},
                               {"audio", QVariantList{track(0, 0, "", "eng", "", -1, true)}},
                               {"text", QVariantList{track(1, 0, "", "fa", "", -1, true)}},
                               {"textOn", true}});
        fake->send(state(5000, 60000));
        // Proves that the error is really set, and outlasts the later events; otherwise finding
        // none after open would show nothing.
        QCOMPARE(player().error(), std::optional<QString>("Broken"));

        QSignalSpy changed(&player(), &KivoPlayer::changed);
        bool checkedBeforeCommand = false;
        connect(&player(), &KivoPlayer::changed, this, [&] {
            // Listeners see the reset state before the engine hears of the item.
            checkedBeforeCommand =
                fake->commands.isEmpty() && !player().error() && player().audioTracks().isEmpty();
        });
        // The 90 s start must appear twice: as startMs 90000 in the command, and as the player's
        // position before the engine has reported one.
        runSync(player().open("http://127.0.0.1/film.mkv", false, 90s,
                              {{{"path", "/tmp/a.srt"}, {"lang", "fa"}}}, "fa"));
        // The lambda refers to a local variable while its context object, the test, lives on. Left
        // connected, it would write to a dead variable on the next changed().
        disconnect(&player(), &KivoPlayer::changed, this, nullptr);
        QVERIFY(checkedBeforeCommand);
        // Several fields were reset, yet listeners are told once.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(player().error(), std::nullopt);
        QVERIFY(player().audioTracks().isEmpty());
        QVERIFY(player().textTracks().isEmpty());
        QCOMPARE(player().textOn(), true); // kept until the next "tracks" event
        QCOMPARE(player().position(), 90s);
        QCOMPARE(player().duration(), std::nullopt);
        // After open the player shows buffering and not playing, until a "state" event says
        // otherwise.
        QCOMPARE(player().buffering(), true);
        QCOMPARE(player().playing(), false);

        QCOMPARE(fake->commands.size(), 1);
        QCOMPARE(fake->commands[0].first, "open");
        const QVariantMap sent = fake->commands[0].second;
        QCOMPARE(sent.value("url").toString(), "http://127.0.0.1/film.mkv");
        QCOMPARE(sent.value("isLive").toBool(), false);
        QCOMPARE(sent.value("startMs").toLongLong(), 90000);
        QCOMPARE(sent.value("textLang").toString(), "fa");
        QCOMPARE(sent.value("headers").toMap(), QVariantMap());
        QCOMPARE(sent.value("subtitles").toList().size(), 1);
        QCOMPARE(sent.value("subtitles").toList()[0].toMap().value("lang").toString(), "fa");
    }

    void stateEvent_data() {
        QTest::addColumn<double>("durationMs");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::newRow("zero is unknown") << 0.0 << qint64(-1);
        QTest::newRow("one millisecond") << 1.0 << qint64(1);
        QTest::newRow("truncated") << 7200000.9 << qint64(7200000);
        // Less than a whole millisecond gives no duration, just as 0 does.
        QTest::newRow("below one") << 0.5 << qint64(-1);
    }
    void stateEvent() {
        QFETCH(double, durationMs);
        QFETCH(qint64, expected);
        fake->send(state(1234.9, durationMs));
        // Fractions are cut, not rounded: 1234.9 would round to 1235.
        QCOMPARE(player().position(), 1234ms);
        if (expected < 0)
            QCOMPARE(player().duration(), std::nullopt);
        else
            QCOMPARE(player().duration(), std::optional<KivoPlayer::Duration>(expected));
    }

    // QVariant::toBool() would turn both the string "true" and the number 1 into true. The player
    // accepts only a real bool, so playing and buffering stay false here while ended is set.
    void flagsMustBeExactlyTrue() {
        QVariantMap event = state(0, 0);
        event.insert("playing", "true");
        event.insert("buffering", 1);
        event.insert("ended", true);
        fake->send(event);
        QCOMPARE(player().playing(), false);
        QCOMPARE(player().buffering(), false);
        QCOMPARE(player().ended(), true);
    }

    void reconnectAttemptClearsWhenPlaying() {
        fake->send(QVariantMap{{"type", "reconnecting"}, {"attempt", 3}});
        QCOMPARE(player().reconnectAttempt(), 3);
        // A state that is not playing leaves the attempt number in place; only the playing one
        // below returns it to 0.
        fake->send(state(0, 0, false));
        QCOMPARE(player().reconnectAttempt(), 3);
        fake->send(state(0, 0, true));
        QCOMPARE(player().reconnectAttempt(), 0);
    }

    void notificationsPerEvent() {
        QSignalSpy changed(&player(), &KivoPlayer::changed);
        fake->send(QVariant(QStringLiteral("not a map")));
        // A list is dropped even though it holds a valid map: the event itself must be the map.
        fake->send(QVariant(QVariantList{QVariantMap{{"type", "state"}}}));
        QCOMPARE(changed.size(), 0);
        // A map of unknown type still counts as an event, so changed() fires although no field is
        // touched.
        fake->send(QVariantMap{{"type", "somethingNew"}});
        QCOMPARE(changed.size(), 1);
        fake->send(state(0, 0));
        QCOMPARE(changed.size(), 2);
    }

    void tracksEvent() {
        fake->send(QVariantMap{{"type", "tracks"},
                               {"audio", QVariantList{track(0, 0, "", "eng", "", 6, false),
                                                      track(0, 1, "", "per", "", -1, true)}},
                               {"text", QVariantList{QVariantMap{{"group", 1.0},
                                                                 {"track", 0.0},
                                                                 {"label", "Provider"},
                                                                 {"language", "fa-IR"},
                                                                 {"codec", "subrip"},
                                                                 {"selected", true},
                                                                 {"external", true}}}},
                               {"textOn", true}});
        QCOMPARE(player().audioTracks().size(), 2);
        QCOMPARE(player().audioTracks()[0].title(), "English · 5.1");
        QCOMPARE(player().audioTracks()[1].selected(), true);
        QCOMPARE(player().textTracks().size(), 1);
        // The region of "fa-IR" is cut to find the language name, "subrip" becomes SRT, and the
        // label comes last. Group and track arrive as doubles here and are accepted.
        QCOMPARE(player().textTracks()[0].title(), "Persian · SRT · Provider");
        // The map has no "channels" key, which gives -1.
        QCOMPARE(player().textTracks()[0].channelCount(), -1);
        QCOMPARE(player().textOn(), true);
    }

    void trackTitle_data() {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<QString>("title");
        QTest::newRow("English SubRip") << track(1, 0, "", "en", "subrip", -1, false) << "English · SRT";
        QTest::newRow("online Persian") << track(1, 0, "Online", "fa", "", -1, false) << "Persian · Online";
        // A label that repeats another part is shown once, not as "English · English".
        QTest::newRow("label equal to a part") << track(0, 0, "English", "eng", "", -1, false) << "English";
        // Eight channels read as 7.1. The codec is empty, so the title has no part for it.
        QTest::newRow("7.1 AC-3") << track(0, 0, "", "ger", "", 8, false) << "German · 7.1";
        // With the region cut, "pt" has no language name to show, so the code itself appears in
        // capitals.
        QTest::newRow("region is cut") << track(0, 0, "", "pt-BR", "", -1, false) << "PT";
        // An underscore separates the region as a hyphen does, and the case of the code does not
        // matter.
        QTest::newRow("underscore region") << track(0, 0, "", "ES_mx", "", -1, false) << "Spanish";
        // A missing language becomes "und", which is titled "Unknown".
        QTest::newRow("unknown language") << QVariantMap{{"group", 0}, {"track", 0}} << "Unknown";
        QTest::newRow("PGS and ASS") << track(1, 0, "", "ara", "hdmv_pgs_subtitle", -1, false)
                                     << "Arabic · PGS";
        // Formats are found inside the codec name, so one name can yield two parts.
        QTest::newRow("ssa and vtt in one codec name")
            << track(1, 0, "", "tur", "ssa/webvtt", -1, false) << "Turkish · ASS · VTT";
    }
    void trackTitle() {
        QFETCH(QVariantMap, map);
        QFETCH(QString, title);
        QCOMPARE(TrackInfo::fromMap(map).title(), title);
    }

    void trackFromMapDefaults() {
        // Fractional indexes are cut, 2.9 to 2, and "yes" is not a bool, so the track is not
        // selected.
        const TrackInfo track = TrackInfo::fromMap({{"group", 1.7}, {"track", 2.9}, {"selected", "yes"}});
        QCOMPARE(track.group(), 1);
        QCOMPARE(track.track(), 2);
        QCOMPARE(track.label(), "");
        QCOMPARE(track.language(), "und");
        QCOMPARE(track.codec(), "");
        QCOMPARE(track.channelCount(), -1);
        QCOMPARE(track.selected(), false);
    }

    void seekBy_data() {
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<qint64>("durationMs"); // 0: unknown
        QTest::addColumn<qint64>("deltaMs");
        QTest::addColumn<qint64>("targetMs");
        // 4000 - 10000 is -6000, which is raised to 0.
        QTest::newRow("back past the start") << qint64(4000) << qint64(0) << qint64(-10000) << qint64(0);
        // 7195000 + 10000 is 7205000, past the end at 7200000. The target stops one second short
        // of the end, at 7199000.
        QTest::newRow("past the end of 2 h") << qint64((1 * 3600 + 59 * 60 + 55) * 1000) << qint64(7200000)
                                             << qint64(10000) << qint64((1 * 3600 + 59 * 60 + 59) * 1000);
        QTest::newRow("inside") << qint64(60000) << qint64(7200000) << qint64(10000) << qint64(70000);
        // Without a known duration there is no upper limit: 60000 + 30000 stays 90000.
        QTest::newRow("live, no end") << qint64(60000) << qint64(0) << qint64(30000) << qint64(90000);
    }
    void seekBy() {
        QFETCH(qint64, positionMs);
        QFETCH(qint64, durationMs);
        QFETCH(qint64, deltaMs);
        QFETCH(qint64, targetMs);
        fake->send(state(double(positionMs), double(durationMs)));
        fake->clear();
        // Created after the state event, so that it counts only what the seek causes.
        QSignalSpy changed(&player(), &KivoPlayer::changed);
        runSync(player().seekBy(KivoPlayer::Duration(deltaMs)));
        QCOMPARE(changed.size(), 1);
        // The player's position and the command below must agree on the limited target, not on the
        // raw sum.
        QCOMPARE(player().position(), KivoPlayer::Duration(targetMs));
        QCOMPARE(fake->commands.size(), 1);
        QCOMPARE(fake->commands[0].first, "seekTo");
        QCOMPARE(fake->commands[0].second.value("ms").toLongLong(), targetMs);
    }

    void commandsCarryTheirArguments() {
        const TrackInfo audio = TrackInfo::fromMap(track(0, 2, "", "eng", "", -1, false));
        runSync(player().selectAudio(audio));
        // No track means subtitles off, sent as group -1 and track -1.
        runSync(player().selectText(std::nullopt));
        // The label comes before the language in this call; the command carries them under their
        // own keys.
        runSync(player().addSubtitle("/tmp/x.srt", "Online", "fa"));
        runSync(player().setSubtitleOffset(-1500));
        runSync(player().stop());
        QCOMPARE(fake->commands.size(), 5);
        // The extra parentheses keep the macro from splitting the map at its commas.
        QCOMPARE(fake->commands[0].second, (QVariantMap{{"kind", "audio"}, {"group", 0}, {"track", 2}}));
        QCOMPARE(fake->commands[1].second, (QVariantMap{{"kind", "text"}, {"group", -1}, {"track", -1}}));
        QCOMPARE(fake->commands[2].second,
                 (QVariantMap{{"path", "/tmp/x.srt"}, {"lang", "fa"}, {"label", "Online"}}));
        QCOMPARE(fake->commands[3].second.value("ms").toLongLong(), -1500);
        QCOMPARE(fake->commands[4].first, "stop");
    }

    void togglePlayFollowsPlaying() {
        fake->send(state(0, 0, true));
        fake->clear();
        runSync(player().togglePlay());
        // The toggle picks its command from the playing flag, so the paused state has to arrive
        // before the second call for it to send "play".
        fake->send(state(0, 0, false));
        runSync(player().togglePlay());
        QCOMPARE(fake->commands.size(), 2);
        QCOMPARE(fake->commands[0].first, "pause");
        QCOMPARE(fake->commands[1].first, "play");
    }

    // Every property has a signal of its own, so a binding to one is not re-evaluated for another.
    void eachPropertyHasItsOwnSignal() {
        const PropertySignals spies(&player());
        // Two properties sharing a signal would lower this number. Adding a property with a signal
        // of its own raises it, and the number must follow.
        QCOMPARE(spies.notifyNames.size(), 10);
        QVERIFY(!spies.notifyNames.contains("changed"));
    }

    // A property's signal fires only when its value changed; changed() after every event.
    void propertySignalsOnlyOnChange_data() {
        // Each row is one event applied to the starting point set in the test below: position
        // 5000, duration 60000, playing, one English audio track and subtitles on. The second
        // column lists what differs from that.
        QTest::addColumn<QVariantMap>("event");
        QTest::addColumn<QStringList>("fired");
        const QVariantList audio{track(0, 0, "", "eng", "", -1, true)};
        QTest::newRow("position tick") << state(5250, 60000) << QStringList{"positionMs"};
        QTest::newRow("same state again") << state(5000, 60000) << QStringList{};
        QTest::newRow("paused") << state(5000, 60000, false) << QStringList{"playing"};
        // A duration of 0 turns the known length into none, which is a change.
        QTest::newRow("length unknown") << state(5000, 0) << QStringList{"durationMs"};
        QVariantMap endedEvent = state(5000, 60000, false);
        endedEvent.insert("buffering", true);
        endedEvent.insert("ended", true);
        QTest::newRow("buffering at the end") << endedEvent << QStringList{"playing", "buffering", "ended"};
        QTest::newRow("same tracks") << tracksOf(audio, true) << QStringList{};
        // Turning subtitles off also clears the text track's selected flag, so the list changes
        // along with textOn.
        QTest::newRow("subtitles off") << tracksOf(audio, false) << QStringList{"textTracks", "textOn"};
        QTest::newRow("another audio track")
            << tracksOf(audio + QVariantList{track(0, 1, "", "per", "", -1, false)}, true)
            << QStringList{"audioTracks"};
        QTest::newRow("reconnecting")
            << QVariantMap{{"type", "reconnecting"}, {"attempt", 2}} << QStringList{"reconnectAttempt"};
        QTest::newRow("error") << QVariantMap{{"type", "error"}, {"message", "Broken"}}
                               << QStringList{"error"};
        QTest::newRow("unknown type") << QVariantMap{{"type", "somethingNew"}} << QStringList{};
    }
    void propertySignalsOnlyOnChange() {
        QFETCH(QVariantMap, event);
        QFETCH(QStringList, fired);
        // open clears the error and tracks an earlier row may have left, so it must come before
        // the two events that build the starting point. The playing state then sets any leftover
        // reconnect attempt back to 0.
        runSync(player().open("http://127.0.0.1/film.mkv", false, 0s, {}, "en"));
        fake->send(state(5000, 60000));
        fake->send(tracksOf({track(0, 0, "", "eng", "", -1, true)}, true));

        // Created after the starting point is in place, so its own signals are not counted.
        const PropertySignals spies(&player());
        // Takes a snapshot of the fired signals at each changed(). A property signal arriving
        // after changed() would be missing from it, and a second changed() would add an entry. A
        // row that expects no signals still expects one empty entry.
        QStringList order;
        const auto connection =
            connect(&player(), &KivoPlayer::changed, this, [&] { order.append(spies.fired().join(',')); });
        fake->send(event);
        disconnect(connection);
        QCOMPARE(spies.fired(), fired);
        // changed() comes once, after the property signals.
        QCOMPARE(order, QStringList{fired.join(',')});
    }

    // open notifies only the fields it reset from other values.
    void openSignalsWhatItResets() {
        fake->send(QVariantMap{{"type", "error"}, {"message", "Broken"}});
        fake->send(tracksOf({track(0, 0, "", "eng", "", -1, true)}, true));
        // Leaves the position at 5000, the same 5 s that open is given below, so positionMs must
        // stay silent. textOn is also absent from the list, because open keeps it.
        fake->send(state(5000, 60000, true));
        const PropertySignals spies(&player());
        runSync(player().open("http://127.0.0.1/film.mkv", false, 5s, {}, "en"));
        QCOMPARE(spies.fired(),
                 (QStringList{"durationMs", "playing", "buffering", "audioTracks", "textTracks", "error"}));
        const PropertySignals again(&player());
        QSignalSpy changed(&player(), &KivoPlayer::changed);
        // Seeking to the present position changes no property, yet changed() still fires once.
        runSync(player().seekTo(5s));
        QCOMPARE(again.fired(), QStringList{});
        QCOMPARE(changed.size(), 1);
    }

    void subtitleScaleReachesTheEngine() {
        QSignalSpy changed(&player(), &KivoPlayer::changed);
        runSync(player().setSubtitleScale(1.25));
        // Read from the engine itself, which shows that the value got through the player.
        QCOMPARE(player().desktop()->subtitleScale(), 1.25);
        QCOMPARE(changed.size(), 1); // the engine's "state" event
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestKivoPlayer)
#include "test_kivo_player.moc"
