#include "data/iptv_client_service.h"
#include "support/run_sync.h"
#include "support/test_http_server.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

// Declared before any raw string literal, which moc cannot read past.
class TestCatalogLimits : public QObject {
    Q_OBJECT
private slots:
    void answersOverTheirCapFail_data();
    void answersOverTheirCapFail();
    void tricklingAnswersEndByTheirDeadline_data();
    void tricklingAnswersEndByTheirDeadline();
    void localFilesMustBeRegularAndWithinTheCap_data();
    void localFilesMustBeRegularAndWithinTheCap();
    void deletingTheClientDuringALoad_data();
    void deletingTheClientDuringALoad();
    void theStreamListsShareOneBudget_data();
    void theStreamListsShareOneBudget();
    void gzipGuidesAreCountedUnpacked_data();
    void gzipGuidesAreCountedUnpacked();
};

using namespace kivo;
using namespace std::chrono_literals;

// Lets a Reply travel through addColumn and QFETCH, which keep values by their meta type.
Q_DECLARE_METATYPE(kivo::test::Reply)

namespace {

// A server for every kind of catalogue source: an Xtream API (one answer per action),
// a playlist and a guide.
class CatalogueServer {
public:
    // The defaults form a healthy source, so a test replaces just the answer it is about and a
    // failure can be put down to that one.
    CatalogueServer() {
        answers[""] = test::Reply{.body = R"({"user_info":{"auth":1}})"};
        answers["get_live_streams"] = test::Reply{.body = R"([{"stream_id":1,"name":"One"}])"};
        answers["get_vod_streams"] = test::Reply{.body = R"([{"stream_id":2,"name":"Two"}])"};
        answers["get_series_info"] = test::Reply{.body = R"({"episodes":{"1":[{"id":"5"}]}})"};
        server.route("/player_api.php", [this](const httplib::Request& request) {
            const std::string action = request.has_param("action") ? request.get_param_value("action") : "";
            // The handler runs on a server thread while the test may call answer(), so the map is
            // read under the lock and the reply is returned as a copy.
            std::lock_guard lock(mutex);
            const auto found = answers.find(action);
            // An action without an entry gets an empty list, so lists a row does not care about
            // still arrive as valid JSON.
            return found != answers.end() ? found->second : test::Reply{.body = "[]"};
        });
        server.route("/list.m3u",
                     test::Reply{.body = "#EXTINF:-1,One\nhttp://h/1\n", .contentType = "audio/x-mpegurl"});
        server.route("/guide.xml", test::Reply{.body = "<tv></tv>", .contentType = "text/xml"});
    }
    void answer(const std::string& action, test::Reply reply) {
        std::lock_guard lock(mutex);
        answers[action] = std::move(reply);
    }
    IptvProfile xtream() const {
        return IptvProfile{.type = PlaylistProfileType::xtream,
                           .serverUrl = server.url(),
                           .username = QStringLiteral("u"),
                           .password = QStringLiteral("p")};
    }
    // The address may also be a local path, as the file test uses it. Without a guide argument the
    // profile has an empty epgUrl.
    IptvProfile playlist(const QString& address, const QString& guide = {}) const {
        return IptvProfile{.type = PlaylistProfileType::m3u, .m3uUrl = address, .epgUrl = guide};
    }

    test::TestHttpServer server;
    std::mutex mutex;
    std::map<std::string, test::Reply> answers;
};

// Limits a test can reach: kilobytes and fractions of a second.
CatalogClientLimits smallLimits() {
    CatalogClientLimits limits;
    limits.receiveTimeout = 5s;
    const RequestOptions small{.deadline = 400ms, .maxBytes = 64 * 1024};
    limits.account = RequestOptions{.deadline = 400ms, .maxBytes = 4 * 1024};
    limits.categories = small;
    limits.streams = small;
    limits.details = small;
    limits.playlist = small;
    limits.guide = small;
    limits.streamsTogetherBytes = 100 * 1024;
    return limits;
}

// A guide of about this many bytes unpacked: one programme now whose title is that long.
QByteArray guideOf(qsizetype bytes) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto stamp = [](const QDateTime& time) {
        return time.toString("yyyyMMddHHmmss").toLatin1() + " +0000";
    };
    return "<tv><programme channel=\"one\" start=\"" + stamp(now.addSecs(-60)) + "\" stop=\"" +
           stamp(now.addSecs(60)) + "\"><title>" + QByteArray(bytes, 'x') + "</title></programme></tv>";
}

// A JSON list of stream elements of about this many bytes.
QByteArray streamList(qsizetype bytes) {
    QByteArray list = "[";
    // The size is tested before each element is added, so the result is complete JSON that ends
    // slightly over the wanted size; 100000 bytes is well past the cap of 65536.
    for (int id = 1; list.size() < bytes; ++id)
        list += (id > 1 ? "," : "") + QByteArray(R"({"stream_id":)") + QByteArray::number(id) +
                R"(,"name":"Channel"})";
    return list + "]";
}

QByteArray playlistOf(qsizetype bytes) {
    QByteArray playlist = "#EXTM3U\n";
    // Entries are added whole until the size is reached, and the counter gives each one a
    // different address.
    for (int i = 0; playlist.size() < bytes; ++i)
        playlist += "#EXTINF:-1,Channel\nhttp://h/" + QByteArray::number(i) + "\n";
    return playlist;
}

// Runs one of the client's operations to its end and tells how it ended.
QString outcomeOf(IptvClientService& service, const CatalogueServer& catalogue, const QString& operation) {
    // The task is run to its end inside the try block, so a failure anywhere in the load lands in
    // one of the handlers below.
    try {
        if (operation == QLatin1String("xtream"))
            test::runSync(service.loadProfileCatalog(catalogue.xtream()));
        else if (operation == QLatin1String("series"))
            test::runSync(service.fetchXtreamSeriesDetails(catalogue.xtream(), SeriesItem{.seriesId = "70"}));
        else if (operation == QLatin1String("m3u"))
            test::runSync(service.loadProfileCatalog(catalogue.playlist(catalogue.server.url("/list.m3u"))));
        else if (operation == QLatin1String("guide"))
            test::runSync(service.fetchAndParseXmltv(catalogue.server.url("/guide.xml")));
        else
            return QStringLiteral("unknown operation");
    } catch (const TransferError& failure) {
        return failure.description();
    } catch (const std::exception& failure) {
        // The prefix tells any other exception apart from a TransferError, whose bare description
        // the tests expect.
        return QStringLiteral("other failure: ") + QString::fromUtf8(failure.what());
    }
    return QStringLiteral("success");
}

// How a load ended after its client went away.
struct Ending {
    // Shared between the test and the coroutine, so it stays valid whichever of them ends first.
    bool done = false;
    QString outcome;
};

// Both parameters are taken by value and so live in the coroutine's own frame. Nothing here refers
// to the client or to the caller's variables, which matters because the client is deleted while
// this waits.
template <typename T> QCoro::Task<void> watch(QCoro::Task<T> task, std::shared_ptr<Ending> ending) {
    try {
        co_await std::move(task);
        ending->outcome = QStringLiteral("success");
    } catch (const TransferError& failure) {
        ending->outcome = failure.description();
    } catch (...) {
        // Catches everything else as well, so that done is set below and the test does not wait
        // for its full timeout.
        ending->outcome = QStringLiteral("other failure");
    }
    // Set last: once done is true, the outcome is final.
    ending->done = true;
}

} // namespace

// An answer over its cap fails the load with a clear error: never a catalogue made
// of part of it, nor one that quietly lacks that list.
void TestCatalogLimits::answersOverTheirCapFail_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("action");
    QTest::addColumn<test::Reply>("reply");
    QTest::addColumn<QString>("expected");
    // The body has a valid login, so size is the one reason to fail. Its 8000 filler bytes pass
    // the 4 KB account cap but would fit the 64 KB one, which shows that the smaller cap applies.
    QTest::newRow("account answer") << "xtream"
                                    << ""
                                    << test::Reply{.body = R"({"user_info":{"auth":1},"x":")" +
                                                           QByteArray(8000, 'x') + R"("})"}
                                    << "larger than 4 KB";
    QTest::newRow("live streams") << "xtream"
                                  << "get_live_streams" << test::Reply{.body = streamList(100000)}
                                  << "larger than 64 KB";
    // The same list sent in pieces of 30000 bytes: two pieces make 60000 and fit, the third passes
    // 65536. The cap therefore has to hold while data is arriving, not just for an answer that
    // comes at once.
    QTest::newRow("live streams trickled")
        << "xtream"
        << "get_live_streams"
        << test::Reply{.body = streamList(100000), .trickleMs = 1, .trickleBytes = 30000}
        << "larger than 64 KB";
    // 32 << 20 is 32 MiB of spaces, which gzip can shrink to roughly 32 KB, below the 64 KB cap.
    // The row fails as expected only if the unpacked size is what counts.
    QTest::newRow("compressed live streams")
        << "xtream"
        << "get_live_streams"
        << test::Reply{.body = test::gzipped("[" + QByteArray(32 << 20, ' ') + "]"),
                       .contentEncoding = "gzip"}
        << "larger than 64 KB";
    // Spaces between brackets are valid JSON for an empty list. Without the cap this load would
    // succeed with no categories, and nobody would notice the missing ones.
    QTest::newRow("movie categories")
        << "xtream"
        << "get_vod_categories" << test::Reply{.body = "[" + QByteArray(100000, ' ') + "]"}
        << "larger than 64 KB";
    QTest::newRow("series details") << "series"
                                    << "get_series_info"
                                    << test::Reply{.body = R"({"x":")" + QByteArray(100000, 'x') + R"("})"}
                                    << "larger than 64 KB";
    // The playlist is served by path and not by action, so the action column has no use in this
    // row.
    QTest::newRow("playlist") << "m3u"
                              << ""
                              << test::Reply{.body = playlistOf(100000), .contentType = "audio/x-mpegurl"}
                              << "larger than 64 KB";
}
void TestCatalogLimits::answersOverTheirCapFail() {
    QFETCH(QString, operation);
    QFETCH(QString, action);
    QFETCH(test::Reply, reply);
    QFETCH(QString, expected);
    // Any warning with this text fails the test, even when the outcome itself is the expected one.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Internal problem")));
    CatalogueServer catalogue;
    if (operation == QLatin1String("m3u"))
        catalogue.server.route("/list.m3u", reply);
    else
        catalogue.answer(action.toStdString(), reply);
    // Declared after the server, so the client is destroyed first and does not outlive the server
    // it talks to.
    IptvClientService service(smallLimits());
    const QString outcome = outcomeOf(service, catalogue, operation);
    // Compares a part of the message, since the text around the size may differ between
    // operations.
    QVERIFY2(outcome.contains(expected), qPrintable(outcome));
}

// However steadily a server trickles, every request ends by its deadline.
void TestCatalogLimits::tricklingAnswersEndByTheirDeadline_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("route");
    // The second column holds either an action of the API or, with a leading slash, a path of the
    // server; the test body tells them apart by that slash.
    QTest::newRow("account answer") << "xtream"
                                    << "";
    QTest::newRow("series details") << "series"
                                    << "get_series_info";
    QTest::newRow("playlist") << "m3u"
                              << "/list.m3u";
    QTest::newRow("guide") << "guide"
                           << "/guide.xml";
}
void TestCatalogLimits::tricklingAnswersEndByTheirDeadline() {
    QFETCH(QString, operation);
    QFETCH(QString, route);
    // At 80 bytes the body is far below even the 4 KB cap, so size cannot end the request. A step
    // every 50 ms also never leaves the connection silent for the 5 s of receiveTimeout, which
    // leaves the deadline to stop it.
    const test::Reply trickle{.body = QByteArray(80, ' '), .trickleMs = 50};
    CatalogueServer catalogue;
    if (route.startsWith(QLatin1Char('/')))
        catalogue.server.route(route.toStdString(), trickle);
    else
        catalogue.answer(route.toStdString(), trickle);
    IptvClientService service(smallLimits());
    const QString outcome = outcomeOf(service, catalogue, operation);
    // The full text is compared, as the four operations share the same 400 ms deadline and must
    // report it alike.
    QCOMPARE(outcome, QStringLiteral("The server did not finish its answer within 400 ms"));
}

// Devices, pipes and folders may never end: only regular files are read, and no
// larger than their download may be.
void TestCatalogLimits::localFilesMustBeRegularAndWithinTheCap_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("endless zeros") << "/dev/zero"
                                   << "/dev/zero is not a regular file";
    QTest::newRow("endless random bytes") << "/dev/urandom"
                                          << "/dev/urandom is not a regular file";
    QTest::newRow("folder") << "/tmp"
                            << "/tmp is not a regular file";
    // The names in this row and the next are placeholders: the test body creates the real files in
    // its temporary folder and puts their paths in place.
    QTest::newRow("pipe") << "fifo"
                          << "is not a regular file";
    QTest::newRow("too large") << "large.m3u"
                               << "the file is larger than 64 KB";
}
void TestCatalogLimits::localFilesMustBeRegularAndWithinTheCap() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    if (path == QLatin1String("fifo")) {
        path = dir.filePath(path);
        // Opening a pipe for reading normally blocks until someone opens it for writing, and
        // nobody does here. The kind of file must therefore be checked before a plain open, or the
        // test would hang.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (path == QLatin1String("large.m3u")) {
        path = dir.filePath(path);
        // The file object goes out of scope at the end of this branch, which closes it and writes
        // out its data before the load begins.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(playlistOf(100000));
    }
    IptvClientService service(smallLimits());
    CatalogueServer catalogue;
    try {
        test::runSync(service.loadProfileCatalog(catalogue.playlist(path)));
        // Reached only if the load returned normally, which is a failure for each of the rows.
        QFAIL("the playlist file was read");
    } catch (const TransferError& failure) {
        // The start of the message names the playlist, the rest gives the reason. The guide check
        // below expects the same reason after a different start.
        QVERIFY2(failure.description().startsWith(QLatin1String("Could not read the playlist file: ")),
                 qPrintable(failure.description()));
        QVERIFY2(failure.description().contains(expected), qPrintable(failure.description()));
    }
    try {
        // The guide reader is called directly, without a client, so it has to be handed the cap;
        // 64 * 1024 is the same figure that smallLimits gives the guide.
        IptvClientService::parseXmltvFile(path, 64 * 1024);
        QFAIL("the guide file was read");
    } catch (const TransferError& failure) {
        QVERIFY2(failure.description().startsWith(QLatin1String("Could not read the guide file: ")) &&
                     failure.description().contains(expected),
                 qPrintable(failure.description()));
    }
}

// The client may go (its owner closed) while a load waits for a worker: the load must
// not touch the client, its HTTP client or its replies when it wakes.
void TestCatalogLimits::deletingTheClientDuringALoad_data() {
    // Each row stops the load at a different worker step, so waking up after the deletion is tried
    // at several points.
    QTest::addColumn<QString>("operation");
    QTest::newRow("account check of an Xtream load") << "xtream";
    QTest::newRow("playlist parse, guide to follow") << "m3u";
    QTest::newRow("guide parse") << "guide";
}
void TestCatalogLimits::deletingTheClientDuringALoad() {
    QFETCH(QString, operation);
    CatalogueServer catalogue;
    auto* service = new IptvClientService(smallLimits());
    // The only worker thread is taken, so the load's worker step waits in the queue
    // until the client is gone.
    QThreadPool* pool = QThreadPool::globalInstance();
    // The global pool belongs to the whole process, so its setting is remembered and put back at
    // the end.
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore held;
    // Occupies the single worker until held is released. It must start before the load, or the
    // load's own step could get the thread first.
    pool->start([&held] { held.acquire(); });

    auto ending = std::make_shared<Ending>();
    // Connected before the load begins so that no finished signal is missed.
    QSignalSpy finished(&service->http().manager(), &QNetworkAccessManager::finished);
    // Empty at first because the operation is chosen at run time; it then keeps the task until the
    // test function ends.
    std::optional<QCoro::Task<void>> load;
    // The playlist branch below also passes a guide address, so that load still has a request to
    // make after its parse and must not make it through the deleted client.
    if (operation == QLatin1String("xtream"))
        load.emplace(watch(service->loadProfileCatalog(catalogue.xtream()), ending));
    else if (operation == QLatin1String("m3u"))
        load.emplace(watch(service->loadProfileCatalog(catalogue.playlist(
                               catalogue.server.url("/list.m3u"), catalogue.server.url("/guide.xml"))),
                           ending));
    else
        load.emplace(watch(service->fetchAndParseXmltv(catalogue.server.url("/guide.xml")), ending));
    // The answer has arrived; the load now waits for its worker step.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 10000);
    // Makes sure the load is really suspended; had it already ended, deleting the client would
    // prove nothing.
    QVERIFY(!ending->done);
    // The order matters: the client goes first and the worker is freed afterwards, so the waiting
    // step can run only once the client no longer exists.
    delete service;
    held.release();
    // The macro keeps processing events while it waits, which lets the coroutine resume on this
    // thread.
    QTRY_VERIFY_WITH_TIMEOUT(ending->done, 10000);
    // The deletion has to end in this one message; a success or any other failure text is wrong
    // here.
    QCOMPARE(ending->outcome, QStringLiteral("The catalogue client was closed during the load"));
    // Lets the pool run empty before its thread count is restored, so no work of this row carries
    // over into the next.
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
}

// Each stream list within its own cap, together past the account's budget: the load
// fails as one that is too large, rather than holding three lists' worth at once.
void TestCatalogLimits::theStreamListsShareOneBudget_data() {
    QTest::addColumn<bool>("compressed");
    QTest::newRow("as sent") << false;
    QTest::newRow("compressed, counted decoded") << true;
}
void TestCatalogLimits::theStreamListsShareOneBudget() {
    QFETCH(bool, compressed);
    CatalogueServer catalogue;
    const QByteArray list = streamList(40 * 1024);
    const test::Reply reply = compressed ? test::Reply{.body = test::gzipped(list), .contentEncoding = "gzip"}
                                         : test::Reply{.body = list};
    for (const char* action : {"get_live_streams", "get_vod_streams", "get_series"})
        catalogue.answer(action, reply);
    IptvClientService service(smallLimits());
    QCOMPARE(outcomeOf(service, catalogue, "xtream"),
             QStringLiteral("The answers are larger than 100 KB together"));
    // Two of them fit.
    catalogue.answer("get_series", test::Reply{.body = "[]"});
    QCOMPARE(outcomeOf(service, catalogue, "xtream"), QStringLiteral("success"));
}

// A gzip guide is counted as it unpacks, whatever its transfer declared: a few kilobytes
// of gzip holding megabytes end at the guide's cap, from the network and from a file.
void TestCatalogLimits::gzipGuidesAreCountedUnpacked_data() {
    QTest::addColumn<QString>("source");
    QTest::newRow("web, no Content-Encoding") << "web";
    QTest::newRow("web, gzip inside gzip") << "web twice";
    QTest::newRow("local .gz file") << "file";
}
void TestCatalogLimits::gzipGuidesAreCountedUnpacked() {
    QFETCH(QString, source);
    const QByteArray packed = test::gzipped(guideOf(4 << 20));
    QVERIFY(packed.size() < 64 * 1024);
    QString outcome;
    if (source == QLatin1String("file")) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("guide.xml.gz"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(packed);
        file.close();
        try {
            IptvClientService::parseXmltvFile(path, 64 * 1024);
            outcome = QStringLiteral("success");
        } catch (const std::exception& failure) {
            outcome = QString::fromUtf8(failure.what());
            if (const auto* described = dynamic_cast<const DescribedError*>(&failure))
                outcome = described->description();
        }
    } else {
        CatalogueServer catalogue;
        catalogue.server.route("/guide.xml",
                               source == QLatin1String("web")
                                   ? test::Reply{.body = packed, .contentType = "application/octet-stream"}
                                   : test::Reply{.body = test::gzipped(packed), .contentEncoding = "gzip"});
        IptvClientService service(smallLimits());
        try {
            test::runSync(service.fetchAndParseXmltv(catalogue.server.url("/guide.xml")));
            outcome = QStringLiteral("success");
        } catch (const DescribedError& failure) {
            outcome = failure.description();
        }
    }
    QCOMPARE(outcome, QStringLiteral("The guide is larger than 64 KB once unpacked"));
    // The same guide within the cap is read.
    IptvClientService::parseXmltvBytes(test::gzipped(guideOf(1000)));
}

QTEST_GUILESS_MAIN(TestCatalogLimits)
#include "test_catalog_limits.moc"
