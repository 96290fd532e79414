// What a stream may open by itself, on real libmpv: an HLS playlist from a server names
// its variants, segments and keys, and none of them may be a file on the viewer's disk.
// A playlist or film the viewer chose on disk still plays, with the files beside it.
#include "engine_harness.h"
#include "player_media.h"
#include "support/run_sync.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/inotify.h>
#include <unistd.h>

using kivo::test::EngineHarness;
using kivo::test::PlayerMedia;
using kivo::test::Reply;
using kivo::test::runSync;
using kivo::test::TestHttpServer;

namespace {

const QByteArray kKeyHex = "000102030405060708090a0b0c0d0e0f";
const QByteArray kIvHex = "0f0e0d0c0b0a09080706050403020100";

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Segment lines: `prefix` + seg0N.ts (or enc0N.ts), two segments of 2 s, with an end.
QByteArray mediaPlaylist(const QString& prefix, bool encrypted, const QString& keyUrl = {}) {
    QByteArray text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n";
    if (encrypted)
        text += "#EXT-X-KEY:METHOD=AES-128,URI=\"" + keyUrl.toUtf8() + "\",IV=0x" + kIvHex + "\n";
    for (int i = 0; i < 2; ++i)
        text += "#EXTINF:2.0,\n" + prefix.toUtf8() + (encrypted ? "enc0" : "seg0") + QByteArray::number(i) +
                ".ts\n";
    return text + "#EXT-X-ENDLIST\n";
}

// Tells whether anything opened a file in a folder, from the kernel's own account.
class OpenWatch {
public:
    explicit OpenWatch(const QString& dir) : _fd(inotify_init1(IN_NONBLOCK)) {
        if (_fd >= 0)
            _watch = inotify_add_watch(_fd, QFile::encodeName(dir).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (_fd >= 0)
            close(_fd);
    }
    bool ok() const { return _fd >= 0 && _watch >= 0; }
    bool opened() {
        alignas(inotify_event) char buffer[4096];
        while (read(_fd, buffer, sizeof buffer) > 0)
            _seen = true;
        return _seen;
    }

private:
    int _fd = -1;
    int _watch = -1;
    bool _seen = false;
};

} // namespace

class TestStreamReach : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(PlayerMedia::get().ok(), "ffmpeg could not make the test media");
        QVERIFY(_local.isValid());
        // The viewer's own files: two segments, plain and encrypted with AES-128.
        for (int i = 0; i < 2; ++i) {
            const QString name = QStringLiteral("seg0%1.ts").arg(i);
            QVERIFY(QFile::copy(PlayerMedia::get().path("hls/" + name), _local.filePath(name)));
            QProcess openssl;
            openssl.start("openssl",
                          {"enc", "-aes-128-cbc", "-K", kKeyHex, "-iv", kIvHex, "-in", _local.filePath(name),
                           "-out", _local.filePath(QStringLiteral("enc0%1.ts").arg(i))});
            QVERIFY2(openssl.waitForFinished(30000) && openssl.exitCode() == 0, "openssl could not encrypt");
        }
        QVERIFY(write(_local.filePath("index.m3u8"), mediaPlaylist({}, false)));
    }

    // The same segments served over HTTP play; named as files of the viewer's disk by a
    // playlist from a server, as a segment, an encrypted segment or a variant, they are
    // never opened and the item fails instead.
    void remotePlaylistReachesNetworkOnly_data() {
        QTest::addColumn<QString>("names");
        QTest::addColumn<bool>("plays");
        QTest::newRow("segments over http") << "http segments" << true;
        QTest::newRow("encrypted segments over http") << "http encrypted" << true;
        QTest::newRow("segments on disk") << "file segments" << false;
        QTest::newRow("encrypted segments on disk") << "file encrypted" << false;
        QTest::newRow("a variant on disk") << "file variant" << false;
    }
    void remotePlaylistReachesNetworkOnly() {
        QFETCH(QString, names);
        QFETCH(bool, plays);
        TestHttpServer server;
        const bool encrypted = names.endsWith("encrypted");
        const QString prefix =
            names.startsWith("http") ? server.url("/seg/") : "file://" + _local.path() + "/";
        server.route("/key",
                     Reply{.body = QByteArray::fromHex(kKeyHex), .contentType = "application/octet-stream"});
        QByteArray playlist = mediaPlaylist(prefix, encrypted, server.url("/key"));
        if (names.endsWith("variant"))
            playlist = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=500000\nfile://" +
                       _local.filePath("index.m3u8").toUtf8() + "\n";
        server.route("/index.m3u8", Reply{.body = playlist, .contentType = "application/vnd.apple.mpegurl"});
        for (int i = 0; i < 2; ++i)
            for (const QString kind : {"seg", "enc"}) {
                const QString name = QStringLiteral("%1%2.ts").arg(kind).arg(i, 2, 10, QLatin1Char('0'));
                server.route(("/seg/" + name).toStdString(),
                             Reply{.body = readAll(_local.filePath(name)), .contentType = "video/mp2t"});
            }

        OpenWatch watch(_local.path());
        QVERIFY(watch.ok());
        EngineHarness harness;
        runSync(harness.engine->open({.url = server.url("/index.m3u8")}));
        if (plays) {
            QVERIFY(harness.waitForPlaying());
        } else {
            QVERIFY(harness.waitFor(EngineHarness::Seen::Error));
            for (const kivo::PlaybackState& state : harness.states())
                QVERIFY(!state.playing());
            QVERIFY2(!watch.opened(), "a file of the viewer's disk was opened");
        }
        runSync(harness.engine->stop());
    }

    // What the viewer chose on disk plays: a playlist with its segments beside it (by path
    // and as a file: address), and a film.
    void localChoicePlays_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("playlist by path") << _local.filePath("index.m3u8");
        QTest::newRow("playlist as a file: address") << "file://" + _local.filePath("index.m3u8");
        QTest::newRow("film") << PlayerMedia::get().film();
    }
    void localChoicePlays() {
        QFETCH(QString, url);
        EngineHarness harness;
        runSync(harness.engine->open({.url = url}));
        QVERIFY(harness.waitForPlaying());
        QCOMPARE(harness.count(EngineHarness::Seen::Error), 0);
        runSync(harness.engine->stop());
    }

private:
    QTemporaryDir _local;
};

QTEST_GUILESS_MAIN(TestStreamReach)
#include "test_stream_reach.moc"
