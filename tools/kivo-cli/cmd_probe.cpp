// kivo-cli probe: opens an address through the player facade without video or
// audio output and prints every event the facade receives, one JSON line each.
#include "cli.h"
#include "player/desktop_player.h"
#include "player/kivo_player.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace kivo::cli {

namespace {

QJsonArray tracksJson(const QList<TrackInfo>& tracks) {
    QJsonArray array;
    for (const TrackInfo& track : tracks)
        array.append(QJsonObject{
            {"group", track.group()},
            {"track", track.track()},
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

// The player's state is read when the signal arrives, so a line pairs an event with the state at
// that moment. The compact form has no line breaks, which keeps it to one line per event.
void printEvent(const QVariantMap& event) {
    const QJsonObject line{{"event", QJsonObject::fromVariantMap(event)},
                           {"player", playerJson(KivoPlayer::instance())}};
    printLine(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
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
    // Both numbers are read before the player is touched, so a bad value ends the command without
    // opening anything.
    const int startMs = wholeNumber(args, QStringLiteral("start-ms"), 0);
    const int seconds = wholeNumber(args, QStringLiteral("seconds"), 10);
    QList<QVariantMap> subtitles;
    // --sub may be repeated; values() returns the entries in command-line order and the list keeps
    // it.
    for (const QString& sub : args.values(QStringLiteral("sub")))
        subtitles.append(QVariantMap{{QStringLiteral("path"), sub}});

    // No window, no speakers: the same engine with null outputs.
    KivoPlayer::setEngineFactory([](PlayerEngine::EventSink sink) {
        return std::make_unique<DesktopPlayer>(
            std::move(sink), DesktopPlayer::Settings{.videoOutput = false, .audioOutput = false});
    });
    KivoPlayer& player = KivoPlayer::instance();
    // Connected before open(), so that events raised while opening are printed too.
    const QMetaObject::Connection printing =
        QObject::connect(&player, &KivoPlayer::eventApplied, &printEvent);

    // Arguments are named before co_await: g++ 12 mishandles temporaries inside it.
    const QString url = args.positionals.first();
    const bool live = args.has(QStringLiteral("live"));
    const QString textLang = args.value(QStringLiteral("text-lang")).value_or(QStringLiteral("en"));
    co_await player.open(url, live, std::chrono::milliseconds(startMs), subtitles, textLang);
    QTimer timer;
    timer.setSingleShot(true);
    // Started after open() has finished, so --seconds counts from then and the time spent opening
    // comes on top.
    timer.start(std::chrono::seconds(seconds));
    // Suspending here lets the event loop run, and with it the player's signals and printEvent().
    // An error does not cut the wait short.
    co_await timer;
    // Disconnected before stop(), so events caused by stopping are not printed as if they belonged
    // to the stream.
    QObject::disconnect(printing);
    co_await player.stop();
    // The error is read after stop(): one still held by the player gives status 1, otherwise 0.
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
