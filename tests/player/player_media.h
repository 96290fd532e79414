#pragma once

#include "support/test_http_server.h"

#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

namespace kivo::test {

// The player tests' media, made with ffmpeg into a temporary folder by
// tests/fixtures/make_player_media.sh when first asked for.
class PlayerMedia {
public:
    static PlayerMedia& get();

    bool ok() const { return _ok; }
    QString path(const QString& name) const { return _dir.filePath(name); }
    QString film() const { return path(QStringLiteral("film.mkv")); }
    QString persianSrt() const { return path(QStringLiteral("film_fa.srt")); }
    QString germanSrt() const { return path(QStringLiteral("film_de.srt")); }

private:
    PlayerMedia();
    QTemporaryDir _dir;
    bool _ok = false;
};

// Serves the HLS copy of the media on 127.0.0.1 as a live stream (the playlist
// without its end marker); while `drop` is set every request loses its connection.
class LiveStreamServer {
public:
    LiveStreamServer();
    QString url() const { return _server.url(QStringLiteral("/live/index.m3u8")); }
    void setDropping(bool drop) { _drop->store(drop); }
    size_t requestCount() const { return _server.requests().size(); }

private:
    std::shared_ptr<std::atomic<bool>> _drop = std::make_shared<std::atomic<bool>>(false);
    TestHttpServer _server;
};

} // namespace kivo::test
