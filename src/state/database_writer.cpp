#include "state/database_writer.h"

namespace kivo {

// The owner of the connection; every job is a queued call to it, so jobs run on
// the database thread in the order they were posted.
class DatabaseWriter::Worker : public QObject {
public:
    LocalCacheDb db;
};

DatabaseWriter::DatabaseWriter(QObject* parent) : QObject(parent), _worker(new Worker) {
    _thread.setObjectName(QStringLiteral("kivo-database"));
    _worker->moveToThread(&_thread);
    _thread.start();
}

DatabaseWriter::~DatabaseWriter() {
    // The stop request is queued behind the jobs already posted, so they all run:
    // QThread::quit alone would leave posted jobs unrun.
    QThread* const thread = &_thread;
    QMetaObject::invokeMethod(
        _worker, [thread] { thread->quit(); }, Qt::QueuedConnection);
    _thread.wait();
    delete _worker; // its thread has ended: closing the connection here is safe
}

QFuture<void> DatabaseWriter::open() {
    return run([](LocalCacheDb& db) { db.init(); });
}

QFuture<void> DatabaseWriter::flushed() {
    return run([](LocalCacheDb&) {});
}

void DatabaseWriter::post(std::function<void(LocalCacheDb&)> job) {
    Worker* const worker = _worker;
    QMetaObject::invokeMethod(
        worker, [worker, job = std::move(job)] { job(worker->db); }, Qt::QueuedConnection);
}

} // namespace kivo
