#pragma once

#include "state/local_cache_db.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>

namespace kivo {

// The database thread: one connection of its own, and a queue of jobs run one
// after the other in the order they were given. A write made by SQLite with a full
// sync, or waiting for kivo-cli's lock, then never holds up the interface.
//
// Every job returns a future that finishes once the job has run (with its result,
// or with its DatabaseError): a write is done, and survives a killed process, when
// its future has finished. Reads are queued too, so a read sees every write given
// before it. Futures resume a coroutine on the thread that awaits them.
//
// The destructor runs what is still queued, then stops the thread.
class DatabaseWriter : public QObject {
    Q_OBJECT
public:
    explicit DatabaseWriter(QObject* parent = nullptr);
    ~DatabaseWriter() override;

    // Opens the file (LocalCacheDb::init) on the database thread.
    QFuture<void> open();
    // Finishes once every job given before it has run.
    QFuture<void> flushed();

    template <typename Work> auto run(Work work) -> QFuture<std::invoke_result_t<Work&, LocalCacheDb&>> {
        using Result = std::invoke_result_t<Work&, LocalCacheDb&>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        post([promise, work = std::move(work)](LocalCacheDb& db) mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    work(db);
                else
                    promise->addResult(work(db));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

private:
    void post(std::function<void(LocalCacheDb&)> job);

    QThread _thread;
    class Worker;
    Worker* _worker; // lives on _thread; deleted after it stops
};

// Awaits a job's future in a coroutine, resuming on the thread of the application
// object and rethrowing the job's failure. Keep it in a local (g++ 12 mishandles
// temporaries inside a co_await expression):
//     whenDone read(writer.run(...));
//     T value = co_await read;
template <typename T> class whenDone {
public:
    explicit whenDone(QFuture<T> future) : _future(std::move(future)) {}
    bool await_ready() const { return _future.isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        // A watcher's signal comes through the application thread's event loop, so the
        // coroutine resumes after this call has returned. A continuation attached with
        // QFuture::then runs at once when the job has finished in the meantime: it
        // resumed the coroutine inside this call, whose end could destroy this awaiter
        // and its future while Qt was still using them (a hang seen under load).
        auto* watcher = new QFutureWatcher<T>;
        watcher->moveToThread(QCoreApplication::instance()->thread());
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, waiting] {
            watcher->deleteLater();
            waiting.resume();
        });
        watcher->setFuture(_future);
    }
    T await_resume() {
        if constexpr (std::is_void_v<T>)
            _future.waitForFinished();
        else
            return _future.result();
    }

private:
    QFuture<T> _future;
};

} // namespace kivo
