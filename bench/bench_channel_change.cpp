// Channel changes on local live streams: from the key press to the first picture of the
// new channel, as the player facade reports it (playing again after the open), through
// the real player screen controller and libmpv without video or audio output.
//
//   build/bin/bench_channel_change [changes]
//
// Two HLS channels made by ffmpeg are served on 127.0.0.1; the bench zaps between them.
#include "player/desktop_player.h"
#include "player/kivo_player.h"
#include "player/screen/player_controller.h"
#include "state/app_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <httplib.h>
#include <thread>

using namespace kivo;

namespace {

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    QTemporaryDir media;
    const QString script = QStringLiteral(KIVO_SOURCE_DIR "/tests/fixtures/make_player_media.sh");
    if (QProcess::execute(QStringLiteral("bash"), {script, media.path()}) != 0) {
        std::fprintf(stderr, "could not make the media with ffmpeg\n");
        return 1;
    }
    httplib::Server server;
    // Both channels serve the same segments; the playlist loses its end marker, as live ones do.
    server.set_mount_point("/a", media.filePath("hls").toStdString());
    server.set_mount_point("/b", media.filePath("hls").toStdString());
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });

    KivoPlayer::setEngineFactory([] {
        return std::make_unique<DesktopPlayer>(
            DesktopPlayer::Settings{.videoOutput = false, .audioOutput = false});
    });
    KivoPlayer& player = KivoPlayer::instance();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    PlayRequest request;
    request.channels = {{.streamId = "a", .name = "A", .streamUrl = base + "/a/index.m3u8"},
                        {.streamId = "b", .name = "B", .streamUrl = base + "/b/index.m3u8"}};
    request.item = PlayItem::channel(request.channels.first());

    int result = 0;
    {
        PlayerController screen(player, Clock::system());
        screen.setRequest(&request);
        screen.firstFrame();
        auto* engine = qobject_cast<DesktopPlayer*>(player.engine());
        if (!waitUntil([&] { return player.playing(); }, 20000)) {
            std::fprintf(stderr, "the first channel never played\n");
            result = 1;
        }
        QList<double> toPicture;
        QList<double> keyWork;
        for (int i = 0; i < changes && result == 0; ++i) {
            while (screen.overlayVisible())
                screen.back(); // the bars away: Down changes channel
            const QString target =
                request.channels.at((screen.channelIndex() + 1) % request.channels.size()).streamUrl;
            // The new channel's picture: a state report that says playing once mpv has the
            // new address loaded (reports of the old stream may still arrive before that).
            double pictureAt = -1;
            QElapsedTimer timer;
            const auto watch =
                QObject::connect(&player, &KivoPlayer::stateReported, [&](const PlaybackState& state) {
                    if (pictureAt < 0 && state.playing() &&
                        engine->propertyValue("path").toString() == target)
                        pictureAt = timer.nsecsElapsed() / 1e6;
                });
            timer.start();
            screen.remoteKey(RemoteKey::Down, KeyPhase::Press);
            keyWork << timer.nsecsElapsed() / 1e6;
            screen.remoteKey(RemoteKey::Down, KeyPhase::Release);
            const bool played = waitUntil([&] { return pictureAt >= 0; }, 20000);
            QObject::disconnect(watch);
            if (!played) {
                std::fprintf(stderr, "change %d never played\n", i + 1);
                result = 1;
                break;
            }
            toPicture << pictureAt;
        }
        if (result == 0) {
            std::sort(toPicture.begin(), toPicture.end());
            std::sort(keyWork.begin(), keyWork.end());
            std::printf("channel changes: %d\n", changes);
            std::printf("key to first picture, ms: median %.0f  min %.0f  max %.0f\n", toPicture.at(changes / 2),
                        toPicture.first(), toPicture.last());
            std::printf("UI-thread work of the key, ms: median %.2f  max %.2f\n", keyWork.at(changes / 2),
                        keyWork.last());
        }
    }
    server.stop();
    serving.join();
    return result;
}
