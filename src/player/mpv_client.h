#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <mpv/client.h>
#include <qcoro/qcorotask.h>
#include <unordered_map>

namespace kivo {

// The mpv handle and the one way the UI thread talks to it. mpv's wakeup
// callback only posts a queued call; its events are drained on the UI thread.
// Answers to requests resume the coroutine waiting for them; every other event
// goes to the handler. Closing the client (destroying it closes it) resumes
// every waiter with `closed`, so no coroutine stays suspended on a handle that
// is going away.
class MpvClient : public QObject {
    Q_OBJECT

public:
    struct Options {
        bool videoOutput = true; // false: vo=null
        bool audioOutput = true; // false: ao=null
    };
    // Hears every event but replies, and MPV_EVENT_NONE each time the queue runs empty.
    using EventHandler = std::function<void(const mpv_event& event)>;

    // The answer to a request once the client is closed; never one of mpv's codes.
    static constexpr int closed = -1000;

    // What the demuxer may open by itself besides the address it was given.
    enum class Reach {
        Network,    // network protocols only: every address that is not a file on disk
        LocalFiles, // also files on disk: a local file or playlist the viewer chose
    };
    // mpv's "demuxer-lavf-o" for that reach, FFmpeg's own retries turned off.
    static QString demuxerOptions(Reach reach);

    MpvClient(Options options, EventHandler handler);
    ~MpvClient() override;

    mpv_handle* handle() const { return _mpv; }

    // Every request and load still waiting completes now with `closed`; later
    // ones complete with `closed` at once, and no event reaches the handler any
    // more. The handle stays until the client is destroyed.
    void close();

    // Each completes with mpv's answer: 0 or one of mpv's negative error codes.
    QCoro::Task<int> command(QStringList args);
    QCoro::Task<int> setProperty(QString name, QString value);
    // Runs "loadfile" with these arguments and completes once mpv has loaded
    // the file or given up on it (subtitle files need a loaded file), or once a
    // newer file or a stop took its place before mpv started it.
    QCoro::Task<int> load(QStringList args);
    // Runs "stop": mpv clears its playlist, and loads it had not started yet complete.
    QCoro::Task<int> stop();

    // Without waiting for the answer.
    void setPropertyAsync(const QString& name, const QString& value);
    void observe(quint64 id, const char* name, mpv_format format);
    // Log lines of `level` and above come as MPV_EVENT_LOG_MESSAGE events.
    void requestLogMessages(const char* level);

    // Synchronous; for tests and diagnostics only, never on a hot path of the UI.
    QVariant property(const char* name) const;
    void setPropertyNow(const char* name, const QString& value);

    // Requests and loads still waiting for mpv.
    int waiting() const { return int(_pending.size()) + int(_loads.size()); }

signals:
    // mpv answered request number `request`; emitted before its waiter resumes.
    void answered(quint64 request);

private:
    struct ReplyAwaiter;
    struct LoadWait;
    struct LoadAwaiter;
    struct Pending {
        ReplyAwaiter* awaiter;
        // For "loadfile": the wait that learns mpv's playlist entry from the answer.
        std::shared_ptr<LoadWait> load;
    };

    static void _wakeup(void* context);
    void _drainEvents();
    // False when the client was destroyed by what the event set off.
    bool _dispatch(const mpv_event& event);
    QCoro::Task<int> _request(QStringList args, std::shared_ptr<LoadWait> load);
    void _resumeReply(const mpv_event& event);
    // Completes, oldest first, the loads that `done` picks; false when that destroyed the client.
    bool _finishLoads(const std::function<bool(const LoadWait&)>& done);

    mpv_handle* _mpv = nullptr;
    EventHandler _handler;
    bool _closed = false;
    std::atomic<bool> _drainQueued{false};
    quint64 _nextRequest = 1;
    // Coroutines waiting for mpv's answer, by request number.
    std::unordered_map<quint64, Pending> _pending;
    // Loads under way, oldest first, known by mpv's playlist entry once it answered:
    // each completes when its file has loaded or ended, or when it was replaced
    // or cleared before mpv started it.
    QList<std::shared_ptr<LoadWait>> _loads;
};

} // namespace kivo
