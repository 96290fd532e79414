// kivo-cli probe: opens an address through the player facade without video or
// audio output and prints every report the facade receives, one JSON line each.
#include "cli.h"
#include "player/desktop_player.h"
#include "player/kivo_player.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <memory>
#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace kivo::cli {

namespace {

QJsonArray tracksJson(const QList<TrackInfo>& tracks) {
    QJsonArray array;
    for (const TrackInfo& track : tracks)
        array.append(QJsonObject{
            {"id", track.id()},
            {"kind", track.kind() == TrackInfo::Kind::Audio ? "audio" : "text"},
            {"label", track.label()},
            {"language", track.language()},
            {"codec", track.codec()},
            {"channelCount", track.channelCount()},
            {"selected", track.selected()},
            {"title", track.title()},
        });
    return array;
}

// The duration and the error are optional: when absent they are written as JSON null, so the keys
// are present in every line.
QJsonObject playerJson(const KivoPlayer& player) {
    return QJsonObject{
        {"position", qint64(player.position().count())},
        {"duration", player.duration() ? QJsonValue(qint64(player.duration()->count())) : QJsonValue()},
        {"playing", player.playing()},
        {"buffering", player.buffering()},
        {"ended", player.ended()},
        {"error", player.error() ? QJsonValue(*player.error()) : QJsonValue()},
        {"reconnectAttempt", player.reconnectAttempt()},
        {"audioTracks", tracksJson(player.audioTracks())},
        {"textTracks", tracksJson(player.textTracks())},
        {"textOn", player.textOn()},
    };
}

void printEvent(const QJsonObject& event) {
    const QJsonObject line{{"event", event}, {"player", playerJson(KivoPlayer::instance())}};
    printLine(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
}

// A state report as one line: "error" when it brings an error, "reconnecting" when it
// brings a new attempt, else "state" with its fields.
QJsonObject stateEvent(const PlaybackState& state, const PlaybackState& before) {
    if (state.error && state.error != before.error)
        return {{"type", "error"}, {"message", *state.error}};
    if (state.reconnectAttempt > 0 && state.reconnectAttempt != before.reconnectAttempt)
        return {{"type", "reconnecting"}, {"attempt", state.reconnectAttempt}};
    return {
        {"type", "state"},
        {"positionMs", qint64(state.position.count())},
        {"durationMs", state.duration ? qint64(state.duration->count()) : qint64(0)},
        {"bufferedMs", qint64(state.buffered.count())},
        {"playing", state.playing()},
        {"buffering", state.buffering},
        {"ended", state.ended()},
        {"live", state.live},
    };
}

QJsonObject tracksEvent(const TrackList& tracks) {
    return {{"type", "tracks"},
            {"audio", tracksJson(tracks.audio)},
            {"text", tracksJson(tracks.text)},
            {"textOn", tracks.textOn}};
}

// Accepts 0 up to the largest int. "-5", "1.5" and "99999999999" are refused, the last because
// toInt() reports overflow as a failure. An absent option gives the fallback unchecked.
int wholeNumber(const Arguments& args, const QString& name, int fallback) {
    const std::optional<QString> text = args.value(name);
    if (!text)
        return fallback;
    bool ok = false;
    const int value = text->toInt(&ok);
    if (!ok || value < 0)
        throw CliFailure(QStringLiteral("The option --%1 needs a whole number.").arg(name));
    return value;
}

QCoro::Task<int> probe(Arguments args) {
    if (args.positionals.size() != 1)
        throw CliFailure(QStringLiteral("Give exactly one address or file to probe."));
    const int startMs = wholeNumber(args, QStringLiteral("start-ms"), 0);
    const int seconds = wholeNumber(args, QStringLiteral("seconds"), 10);
    PlaybackRequest request{.url = args.positionals.first(),
                            .live = args.has(QStringLiteral("live")),
                            .start = std::chrono::milliseconds(startMs)};
    for (const QString& sub : args.values(QStringLiteral("sub")))
        request.subtitles.append(SubtitleFile{.path = sub});
    request.textLang = args.value(QStringLiteral("text-lang")).value_or(QStringLiteral("en"));

    // No window, no speakers: the same engine with null outputs.
    KivoPlayer::setEngineFactory([] {
        return std::make_unique<DesktopPlayer>(
            DesktopPlayer::Settings{.videoOutput = false, .audioOutput = false});
    });
    KivoPlayer& player = KivoPlayer::instance();
    auto before = std::make_shared<PlaybackState>();
    const QMetaObject::Connection printingStates =
        QObject::connect(&player, &KivoPlayer::stateReported, [before](const PlaybackState& state) {
            printEvent(stateEvent(state, *before));
            *before = state;
        });
    const QMetaObject::Connection printingTracks =
        QObject::connect(&player, &KivoPlayer::tracksReported,
                         [](const TrackList& tracks) { printEvent(tracksEvent(tracks)); });

    // Arguments are named before co_await: g++ 12 mishandles temporaries inside it.
    co_await player.open(std::move(request));
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::seconds(seconds));
    co_await timer;
    QObject::disconnect(printingStates);
    QObject::disconnect(printingTracks);
    co_await player.stop();
    co_return player.error() ? 1 : 0;
}

// Options that take a value must be listed in valueOptions. "live" is left out on purpose: in
// "probe --live URL" it becomes a flag and URL stays the positional, whereas a listed name would
// swallow URL as its value.
const bool registered = registerCommand(Command{
    .words = {QStringLiteral("probe")},
    .usage = QStringLiteral(
        "probe URL [--start-ms N] [--live] [--text-lang CODE] [--sub PATH_OR_URL]... [--seconds N]"),
    .valueOptions = {QStringLiteral("start-ms"), QStringLiteral("text-lang"), QStringLiteral("sub"),
                     QStringLiteral("seconds")},
    .run = probe,
});

} // namespace

} // namespace kivo::cli
