#include "player_media.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <httplib.h>

namespace kivo::test {

PlayerMedia& PlayerMedia::get() {
    static PlayerMedia media;
    return media;
}

PlayerMedia::PlayerMedia() {
    const QString script = QProcessEnvironment::systemEnvironment().value(QStringLiteral("KIVO_TEST_DATA")) +
                           "/make_player_media.sh";
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("bash"), {script, _dir.path()});
    _ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
}

LiveStreamServer::LiveStreamServer() {
    const QString dir = PlayerMedia::get().path(QStringLiteral("hls"));
    const auto drop = _drop;
    _server.fallback([dir, drop](const httplib::Request& request) {
        if (drop->load())
            return Reply{.dropConnection = true};
        const std::string prefix = "/live/";
        if (request.path.rfind(prefix, 0) != 0)
            return Reply{.status = 404};
        const QString name = QString::fromStdString(request.path.substr(prefix.size()));
        if (name.contains(QLatin1Char('/')))
            return Reply{.status = 404};
        QFile file(dir + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            return Reply{.status = 404};
        QByteArray body = file.readAll();
        if (name.endsWith(QLatin1String(".m3u8"))) {
            // Without the end marker the stream is live to the player.
            body.replace("#EXT-X-ENDLIST\n", "");
            return Reply{.body = body, .contentType = "application/vnd.apple.mpegurl"};
        }
        return Reply{.body = body, .contentType = "video/mp2t"};
    });
}

} // namespace kivo::test
