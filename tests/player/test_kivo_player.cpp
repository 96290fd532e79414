/*
 * Tests the player facade without a media engine behind it: a factory hands it a fake that records
 * the commands it receives and sends reports on demand. Data runs both ways, as tests push states,
 * track lists and failures up through the fake and read the facade's properties and signals, or
 * call the facade and look at the commands that came out below. One facade and one fake serve the
 * whole run, so values left by one test are still there in the next. A test that depends on a
 * starting value therefore reports it first.
 */
#include "fake_player_engine.h"
#include "player/kivo_player.h"
#include "support/run_sync.h"

#include <QAbstractItemModelTester>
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

using Command = kivo::test::EngineCommand;
using kivo::PlaybackState;
using kivo::TrackList;
using Status = PlaybackState::Status;

// Not owned here: the facade gets the unique_ptr and this pointer only watches the same object. It
// is null until the factory in initTestCase has run.
FakePlayerEngine* fake = nullptr;

KivoPlayer& player() {
    return KivoPlayer::instance();
}

// A duration of 0 means that the length is unknown, which the facade shows as no duration at all.
PlaybackState state(qint64 positionMs, qint64 durationMs, bool playing = true) {
    return kivo::test::stateAt(positionMs, durationMs, playing ? Status::Playing : Status::Paused);
}

TrackInfo track(TrackInfo::Kind kind, int id, const QString& label, const QString& language,
                const QString& codec, int channels, bool selected) {
    return TrackInfo({.id = id,
                      .kind = kind,
                      .label = label,
                      .language = language,
                      .codec = codec,
                      .channelCount = channels,
                      .selected = selected});
}

// Label and codec stay empty, so the title comes from the language and the channels alone. A
// channel count of -1 means unknown.
TrackInfo audioTrack(int id, const QString& language, int channels, bool selected) {
    return track(TrackInfo::Kind::Audio, id, "", language, "", channels, selected);
}

TrackInfo textTrack(int id, const QString& label, const QString& language, const QString& codec,
                    bool selected) {
    return track(TrackInfo::Kind::Subtitle, id, label, language, codec, -1, selected);
}

// The single subtitle track is selected exactly when textOn is set. Switching textOn therefore
// changes the track list as well as the flag, and both textTracks and textOn are expected to
// signal.
TrackList tracksOf(const QList<TrackInfo>& audio, bool textOn) {
    return {.audio = audio, .text = {textTrack(0, "", "fa", "", textOn)}, .textOn = textOn};
}

// One report of the engine: a state, a track list, or a failure of the last state.
struct Report {
    std::optional<PlaybackState> state;
    std::optional<TrackList> tracks;
    std::optional<QString> failure;

    // Sends just the parts that are set, so a test row with one field filled causes one call on
    // the engine.
    void sendTo(FakePlayerEngine& engine) const {
        if (state)
            engine.report(*state);
        if (tracks)
            engine.reportTracks(*tracks);
        if (failure)
            engine.fail(*failure);
    }
};

// Records which of the facade's property signals fire, by property name, in order.
class PropertySignals : public QObject {
public:
    // Counting starts at construction, so build this after the starting state has been reported,
    // or the signals of the setup are counted too.
    explicit PropertySignals(QObject* source) {
        const QMetaObject* meta = source->metaObject();
        // Starting at propertyOffset leaves out the inherited properties, such as objectName of
        // QObject.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString name = QString::fromLatin1(property.name());
            const QMetaMethod signal = property.notifySignal();
            // A set keeps one entry for a signal shared by two properties, so sharing shows up as
            // a smaller size.
            notifyNames.insert(QString::fromLatin1(signal.name()));
            // QSignalSpy is a QObject and cannot be copied; the shared pointer lets it live in a
            // list of pairs.
            _spies.append({name, std::make_shared<QSignalSpy>(source, signal)});
        }
    }
    // Names come in the order in which the properties are declared, not the order in which the
    // signals fired. A signal that fired twice reads "positionMs ×2", so a repeated notification
    // fails a comparison with the plain name.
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

// Lets a Report be a column of a test table. The macro specialises a Qt template and so has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Report)

class TestKivoPlayer : public QObject {
    Q_OBJECT

private slots:
    // The factory is installed before the tests first touch the facade; the check at the end
    // confirms that the facade really runs on the fake they will drive.
    void initTestCase() {
        KivoPlayer::setEngineFactory([] {
            auto engine = std::make_unique<FakePlayerEngine>();
            // Taken before the return gives the engine away; moving a unique_ptr leaves the object
            // at the same address, so the pointer stays good.
            fake = engine.get();
            return engine;
        });
        QVERIFY(player().engine() == fake);
    }
    // Runs before every test function and every data row. It empties the fake's command list,
    // which lets tests count commands from zero, but it does not reset the facade.
    void init() { fake->clear(); }

    // Fills the facade with an error, tracks and a position first, so that the reset has something
    // to clear. The error is still there after the later track and state reports, and open is what
    // removes it.
    void openResetsStateAndSendsTheWholeRequest() {
        fake->fail("Broken");
        fake->reportTracks({.audio = {audioTrack(1, "eng", -1, true)},
                            .text = {textTrack(1, "", "fa", "", true)},
                            .textOn = true});
        fake->report(state(5000, 60000));
        QCOMPARE(player().error(), std::optional<QString>("Broken"));

        QSignalSpy changed(&player(), &KivoPlayer::changed);
        bool checkedBeforeCommand = false;
        // The lambda writes to locals of this test by reference, so it is disconnected below
        // before they go out of scope; the facade outlives them.
        connect(&player(), &KivoPlayer::changed, this, [&] {
            // Listeners see the reset state before the engine hears of the item.
            checkedBeforeCommand =
                fake->commands.isEmpty() && !player().error() && player().audioTracks().isEmpty();
        });
        runSync(player().open({.url = "http://127.0.0.1/film.mkv",
                               .live = false,
                               .start = 90s,
                               .subtitles = {{.path = "/tmp/a.srt", .lang = "fa"}},
                               .textLang = "fa"}));
        disconnect(&player(), &KivoPlayer::changed, this, nullptr);
        QVERIFY(checkedBeforeCommand);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(player().error(), std::nullopt);
        QVERIFY(player().audioTracks().isEmpty());
        QVERIFY(player().textTracks().isEmpty());
        QCOMPARE(player().textOn(), true); // kept until the next track report
        // The requested start shows as the position at once, although no state has been reported
        // for the new item.
        QCOMPARE(player().position(), 90s);
        QCOMPARE(player().duration(), std::nullopt);
        // Until the engine reports, an opened item counts as loading: buffering, and not yet
        // playing.
        QCOMPARE(player().buffering(), true);
        QCOMPARE(player().playing(), false);

        QCOMPARE(fake->commands.size(), 1);
        QCOMPARE(fake->commands[0].kind, Command::Open);
        const kivo::PlaybackRequest sent = fake->commands[0].request;
        QCOMPARE(sent.url, "http://127.0.0.1/film.mkv");
        QCOMPARE(sent.live, false);
        QCOMPARE(sent.start, 90000ms);
        QCOMPARE(sent.textLang, "fa");
        QCOMPARE(sent.subtitles.size(), 1);
        QCOMPARE(sent.subtitles[0].lang, "fa");
    }

    // Zero is the one value here that turns into no duration; the row with 1 ms checks the
    // smallest known length right next to it.
    void stateReport_data() {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::newRow("unknown") << qint64(0) << qint64(-1);
        QTest::newRow("one millisecond") << qint64(1) << qint64(1);
        QTest::newRow("two hours") << qint64(7200000) << qint64(7200000);
    }
    void stateReport() {
        QFETCH(qint64, durationMs);
        QFETCH(qint64, expected);
        fake->report(state(1234, durationMs));
        QCOMPARE(player().position(), 1234ms);
        if (expected < 0)
            QCOMPARE(player().duration(), std::nullopt);
        else
            QCOMPARE(player().duration(), std::optional<KivoPlayer::Duration>(expected));
    }

    // A report that is not playing leaves the attempt at 3, since the stream is not back yet. The
    // first playing report sets it to 0.
    void reconnectAttemptClearsWhenPlaying() {
        fake->reconnecting(3);
        QCOMPARE(player().reconnectAttempt(), 3);
        fake->report(state(0, 0, false));
        QCOMPARE(player().reconnectAttempt(), 3);
        fake->report(state(0, 0, true));
        QCOMPARE(player().reconnectAttempt(), 0);
    }

    void changedOncePerReport() {
        QSignalSpy changed(&player(), &KivoPlayer::changed);
        fake->report(state(0, 0));
        QCOMPARE(changed.size(), 1);
        // An empty track list is still a report and counts as one change.
        fake->reportTracks({});
        QCOMPARE(changed.size(), 2);
    }

    // A listener of one field sees the whole report already: every field is in before
    // the first signal goes out.
    void nothingSeesHalfAReport() {
        // Signals fire only on a change, so position and textOn must start at values other than
        // the ones reported below. Otherwise values left by an earlier test could keep the
        // listeners from being called.
        fake->report(state(1000, 0, false));
        fake->reportTracks({});
        std::optional<KivoPlayer::Duration> durationAtPosition;
        bool playingAtPosition = false;
        // Starts at -1, which no list size can be, so a listener that never ran is not mistaken
        // for one that saw an empty list.
        qsizetype tracksAtTextOn = -1;
        const auto onPosition = connect(&player(), &KivoPlayer::positionMsChanged, this, [&] {
            durationAtPosition = player().duration();
            playingAtPosition = player().playing();
        });
        const auto onTextOn = connect(&player(), &KivoPlayer::textOnChanged, this,
                                      [&] { tracksAtTextOn = player().textTracks().size(); });
        fake->report(state(5000, 60000, true));
        fake->reportTracks(tracksOf({}, true));
        disconnect(onPosition);
        disconnect(onTextOn);
        QCOMPARE(durationAtPosition, std::optional<KivoPlayer::Duration>(60000ms));
        QCOMPARE(playingAtPosition, true);
        QCOMPARE(tracksAtTextOn, 1);
        QCOMPARE(player().textTrackModel()->rowCount(), 1);
    }

    void tracksReport() {
        // Six channels read as 5.1. For the subtitle, "fa-IR" loses its region and becomes
        // Persian, "subrip" becomes SRT, and the label comes last.
        fake->reportTracks({.audio = {audioTrack(1, "eng", 6, false), audioTrack(2, "per", -1, true)},
                            .text = {textTrack(3, "Provider", "fa-IR", "subrip", true)},
                            .textOn = true});
        QCOMPARE(player().audioTracks().size(), 2);
        QCOMPARE(player().audioTracks()[0].title(), "English · 5.1");
        QCOMPARE(player().audioTracks()[1].selected(), true);
        QCOMPARE(player().textTracks().size(), 1);
        QCOMPARE(player().textTracks()[0].title(), "Persian · SRT · Provider");
        QCOMPARE(player().textTracks()[0].channelCount(), -1);
        QCOMPARE(player().textOn(), true);
    }

    // The track lists as rows for a view: one row per track with its roles; a change of
    // selection changes rows in place, another number of tracks resets the model.
    void trackModels() {
        kivo::TracksModel* audio = player().audioTrackModel();
        // Stays attached to the model for the rest of the test and turns a breach of the item
        // model rules, for example during the reset below, into a test failure.
        QAbstractItemModelTester tester(audio, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fake->reportTracks({.audio = {audioTrack(1, "eng", 6, true), audioTrack(2, "per", -1, false)}});
        QCOMPARE(audio->rowCount(), 2);
        const QHash<int, QByteArray> roles = audio->roleNames();
        // Looks a role up by its name. QHash::key gives 0 for a name that is missing, which is
        // Qt::DisplayRole, so a misspelt role reads the wrong data and does not stop the test.
        const auto value = [&](int row, const char* role) {
            return audio->data(audio->index(row), roles.key(role));
        };
        QCOMPARE(value(0, "id").toInt(), 1);
        QCOMPARE(value(0, "title").toString(), "English · 5.1");
        QCOMPARE(value(1, "language").toString(), "per");
        QCOMPARE(value(1, "codec").toString(), "");
        QCOMPARE(value(0, "selected").toBool(), true);
        QCOMPARE(value(1, "kind").value<TrackInfo::Kind>(), TrackInfo::Kind::Audio);
        QCOMPARE(roles.size(), 6);

        QSignalSpy reset(audio, &QAbstractItemModel::modelReset);
        QSignalSpy changedRows(audio, &QAbstractItemModel::dataChanged);
        // Same two tracks with the selection swapped: both rows differ, so dataChanged comes twice
        // and the model is not reset.
        fake->reportTracks({.audio = {audioTrack(1, "eng", 6, false), audioTrack(2, "per", -1, true)}});
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changedRows.size(), 2);
        QCOMPARE(value(1, "selected").toBool(), true);
        fake->reportTracks({.audio = {audioTrack(1, "eng", 6, true)}});
        QCOMPARE(reset.size(), 1);
        QCOMPARE(audio->rowCount(), 1);
    }

    // A title joins language, codec or channel layout, and label with " · ", leaving out empty
    // parts.
    void trackTitle_data() {
        using Kind = TrackInfo::Kind;
        QTest::addColumn<TrackInfo>("track");
        QTest::addColumn<QString>("title");
        QTest::newRow("English SubRip")
            << track(Kind::Subtitle, 0, "", "en", "subrip", -1, false) << "English · SRT";
        QTest::newRow("online Persian")
            << track(Kind::Subtitle, 0, "Online", "fa", "", -1, false) << "Persian · Online";
        // The label repeats the language name, so it is dropped and the title is not "English ·
        // English".
        QTest::newRow("label equal to a part")
            << track(Kind::Audio, 0, "English", "eng", "", -1, false) << "English";
        QTest::newRow("7.1 AC-3") << track(Kind::Audio, 0, "", "ger", "", 8, false) << "German · 7.1";
        // The region goes first, then "pt", which gets no full name here, is shown as its code in
        // capitals.
        QTest::newRow("region is cut") << track(Kind::Audio, 0, "", "pt-BR", "", -1, false) << "PT";
        // An underscore cuts the region like a hyphen does, and the case of the code does not
        // matter: "ES_mx" gives "Spanish".
        QTest::newRow("underscore region") << track(Kind::Audio, 0, "", "ES_mx", "", -1, false) << "Spanish";
        QTest::newRow("unknown language") << TrackInfo() << "Unknown";
        QTest::newRow("PGS and ASS") << track(Kind::Subtitle, 0, "", "ara", "hdmv_pgs_subtitle", -1, false)
                                     << "Arabic · PGS";
        // Each known format found within the codec name adds its own part, so this one name yields
        // both ASS and VTT.
        QTest::newRow("ssa and vtt in one codec name")
            << track(Kind::Subtitle, 0, "", "tur", "ssa/webvtt", -1, false) << "Turkish · ASS · VTT";
    }
    void trackTitle() {
        QFETCH(TrackInfo, track);
        QFETCH(QString, title);
        QCOMPARE(track.title(), title);
    }

    // "und" is the standard code for an undetermined language; it is what makes a default track's
    // title "Unknown".
    void trackDefaults() {
        const TrackInfo track;
        QCOMPARE(track.label(), "");
        QCOMPARE(track.language(), "und");
        QCOMPARE(track.codec(), "");
        QCOMPARE(track.channelCount(), -1);
        QCOMPARE(track.selected(), false);
        QCOMPARE(track.external(), false);
    }

    void seekBy_data() {
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<qint64>("durationMs"); // 0: unknown
        QTest::addColumn<qint64>("deltaMs");
        QTest::addColumn<qint64>("targetMs");
        QTest::newRow("back past the start") << qint64(4000) << qint64(0) << qint64(-10000) << qint64(0);
        // 7195000 + 10000 is 7205000 ms, past the end at 7200000, so the target is held at
        // 7199000, one second before the end.
        QTest::newRow("past the end of 2 h") << qint64((1 * 3600 + 59 * 60 + 55) * 1000) << qint64(7200000)
                                             << qint64(10000) << qint64((1 * 3600 + 59 * 60 + 59) * 1000);
        QTest::newRow("inside") << qint64(60000) << qint64(7200000) << qint64(10000) << qint64(70000);
        // With no known duration there is no upper limit: 60000 + 30000 goes through as 90000.
        QTest::newRow("live, no end") << qint64(60000) << qint64(0) << qint64(30000) << qint64(90000);
    }
    // The facade works out an absolute target from the last reported position and sends that, so
    // the engine receives a SeekTo and not a delta. Its own position already reads the target
    // without the test sending another state.
    void seekBy() {
        QFETCH(qint64, positionMs);
        QFETCH(qint64, durationMs);
        QFETCH(qint64, deltaMs);
        QFETCH(qint64, targetMs);
        fake->report(state(positionMs, durationMs));
        fake->clear();
        QSignalSpy changed(&player(), &KivoPlayer::changed);
        runSync(player().seekBy(KivoPlayer::Duration(deltaMs)));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(player().position(), KivoPlayer::Duration(targetMs));
        QCOMPARE(fake->commands.size(), 1);
        QCOMPARE(fake->commands[0].kind, Command::SeekTo);
        QCOMPARE(fake->commands[0].ms.count(), targetMs);
    }

    void commandsCarryTheirArguments() {
        runSync(player().selectAudio(audioTrack(2, "eng", -1, false)));
        // No track means subtitles off, which reaches the engine as a subtitle command without an
        // id.
        runSync(player().selectText(std::nullopt));
        runSync(player().selectText(textTrack(4, "", "fa", "", false)));
        runSync(player().addSubtitle({.path = "/tmp/x.srt", .label = "Online", .lang = "fa"}));
        runSync(player().setSubtitleOffset(-1500ms));
        runSync(player().stop());
        QCOMPARE(fake->commands.size(), 6);
        QCOMPARE(fake->commands[0].kind, Command::SetAudioTrack);
        QCOMPARE(fake->commands[0].trackId, std::optional<int>(2));
        QCOMPARE(fake->commands[1].kind, Command::SetSubtitleTrack);
        QCOMPARE(fake->commands[1].trackId, std::nullopt);
        QCOMPARE(fake->commands[2].trackId, std::optional<int>(4));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // argument.
        QVERIFY(fake->commands[3].subtitle ==
                (kivo::SubtitleFile{.path = "/tmp/x.srt", .label = "Online", .lang = "fa"}));
        QCOMPARE(fake->commands[4].kind, Command::SetSubtitleDelay);
        QCOMPARE(fake->commands[4].ms, -1500ms);
        QCOMPARE(fake->commands[5].kind, Command::Stop);
    }

    // The choice follows the last reported state and not the last command sent. The paused report
    // between the two calls is what makes the second one send Play.
    void togglePlayFollowsPlaying() {
        fake->report(state(0, 0, true));
        fake->clear();
        runSync(player().togglePlay());
        fake->report(state(0, 0, false));
        runSync(player().togglePlay());
        QCOMPARE(fake->commands.size(), 2);
        QCOMPARE(fake->commands[0].kind, Command::Pause);
        QCOMPARE(fake->commands[1].kind, Command::Play);
    }

    // Every property has a signal of its own, so a binding to one is not re-evaluated for another.
    void eachPropertyHasItsOwnSignal() {
        const PropertySignals spies(&player());
        QCOMPARE(spies.notifyNames.size(), 10);
        QVERIFY(!spies.notifyNames.contains("changed"));
    }

    // A property's signal fires only when its value changed; changed() after every event.
    void propertySignalsOnlyOnChange_data() {
        QTest::addColumn<Report>("report");
        QTest::addColumn<QStringList>("fired");
        // Each row is a difference from the state set up in the test: 5000 of 60000 ms, playing,
        // this one audio track, subtitles on. The expected names are the properties that differ,
        // in the order of their declaration.
        const QList<TrackInfo> audio{audioTrack(1, "eng", -1, true)};
        QTest::newRow("position tick") << Report{.state = state(5250, 60000)} << QStringList{"positionMs"};
        QTest::newRow("same state again") << Report{.state = state(5000, 60000)} << QStringList{};
        QTest::newRow("paused") << Report{.state = state(5000, 60000, false)} << QStringList{"playing"};
        QTest::newRow("length unknown") << Report{.state = state(5000, 0)} << QStringList{"durationMs"};
        // An ended state is no longer playing, so moving to it with buffering set changes three
        // properties in one report.
        PlaybackState endedState = state(5000, 60000, false);
        endedState.status = Status::Ended;
        endedState.buffering = true;
        QTest::newRow("buffering at the end")
            << Report{.state = endedState} << QStringList{"playing", "buffering", "ended"};
        QTest::newRow("same tracks") << Report{.tracks = tracksOf(audio, true)} << QStringList{};
        QTest::newRow("subtitles off")
            << Report{.tracks = tracksOf(audio, false)} << QStringList{"textTracks", "textOn"};
        QTest::newRow("another audio track")
            << Report{.tracks = tracksOf(audio + QList<TrackInfo>{audioTrack(2, "per", -1, false)}, true)}
            << QStringList{"audioTracks"};
        // A reconnection is reported with the stream not playing.
        PlaybackState reconnecting = state(5000, 60000, false);
        reconnecting.reconnectAttempt = 2;
        QTest::newRow("reconnecting")
            << Report{.state = reconnecting} << QStringList{"playing", "reconnectAttempt"};
        // A failure changes the error alone; playing and position keep their last values.
        QTest::newRow("error") << Report{.failure = "Broken"} << QStringList{"error"};
    }
    void propertySignalsOnlyOnChange() {
        QFETCH(Report, report);
        QFETCH(QStringList, fired);
        // Opening first clears what the row before left behind, such as an error. The reports must
        // follow it, because open would reset them.
        runSync(player().open({.url = "http://127.0.0.1/film.mkv"}));
        fake->report(state(5000, 60000));
        fake->reportTracks(tracksOf({audioTrack(1, "eng", -1, true)}, true));

        const PropertySignals spies(&player());
        QStringList order;
        // Each changed() adds one entry with the property signals seen up to then. A single entry
        // equal to the full list proves both that changed() came once and that it came last; for a
        // row that changes nothing, that entry is an empty string.
        const auto connection =
            connect(&player(), &KivoPlayer::changed, this, [&] { order.append(spies.fired().join(',')); });
        report.sendTo(*fake);
        disconnect(connection);
        QCOMPARE(spies.fired(), fired);
        // changed() comes once, after the property signals.
        QCOMPARE(order, QStringList{fired.join(',')});
    }

    // open notifies only the fields it reset from other values.
    void openSignalsWhatItResets() {
        fake->fail("Broken");
        fake->reportTracks(tracksOf({audioTrack(1, "eng", -1, true)}, true));
        fake->report(state(5000, 60000, true));
        const PropertySignals spies(&player());
        runSync(player().open({.url = "http://127.0.0.1/film.mkv", .start = 5s}));
        QCOMPARE(spies.fired(),
                 (QStringList{"durationMs", "playing", "buffering", "audioTracks", "textTracks", "error"}));
        // Fresh spies leave the signals of open out of the count. Seeking to the current position
        // changes no property, yet changed() still fires once.
        const PropertySignals again(&player());
        QSignalSpy changed(&player(), &KivoPlayer::changed);
        runSync(player().seekTo(5s));
        QCOMPARE(again.fired(), QStringList{});
        QCOMPARE(changed.size(), 1);
    }

    void subtitleScaleReachesTheEngine() {
        QSignalSpy changed(&player(), &KivoPlayer::changed);
        runSync(player().setSubtitleScale(1.25));
        QCOMPARE(player().engine()->subtitleScale(), 1.25);
        QCOMPARE(changed.size(), 1); // the engine's state report
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestKivoPlayer)
#include "test_kivo_player.moc"
