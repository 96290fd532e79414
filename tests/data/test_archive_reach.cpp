// Which archive address form a provider serves: the forms are asked in turn past the
// ones it refuses, against a real server on 127.0.0.1.
#include "data/archive_reach.h"
#include "support/run_sync.h"
#include "support/test_http_server.h"

#include <QtTest>
#include <httplib.h>
#include <mutex>

using namespace kivo;

namespace {

// Each form's address names its own path, so that the server can answer each as it is told.
QList<ArchiveCandidate> candidatesOn(const kivo::test::TestHttpServer& server) {
    return {{XtreamArchiveForm::timeshiftTs, server.url("/timeshift/ts")},
            {XtreamArchiveForm::timeshiftHls, server.url("/timeshift/hls")},
            {XtreamArchiveForm::timeshiftsTs, server.url("/timeshifts/ts")},
            {XtreamArchiveForm::timeshiftPhp, server.url("/streaming/timeshift.php?start=x")}};
}

} // namespace

class TestArchiveReach : public QObject {
    Q_OBJECT

private slots:
    void fallBack_data() {
        QTest::addColumn<QList<int>>("statuses"); // per form, in order
        QTest::addColumn<int>("answered");        // the form's index, -1: none
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the first form") << QList<int>{200, 200, 200, 200} << 0 << 1 << QString();
        QTest::newRow("past a 404") << QList<int>{404, 200, 200, 200} << 1 << 2 << QString();
        QTest::newRow("past a 500 and a 404") << QList<int>{500, 404, 200, 200} << 2 << 3 << QString();
        QTest::newRow("only timeshift.php") << QList<int>{404, 403, 502, 206} << 3 << 4 << QString();
        QTest::newRow("gone everywhere")
            << QList<int>{404, 404, 410, 404} << -1 << 4 << "This programme is no longer in the archive.";
        QTest::newRow("refused") << QList<int>{404, 401, 404, 500} << -1 << 4
                                 << "The provider refused the archive.";
    }
    void fallBack() {
        QFETCH(QList<int>, statuses);
        QFETCH(int, answered);
        QFETCH(int, asked);
        QFETCH(QString, failure);
        kivo::test::TestHttpServer server;
        std::mutex mutex;
        QStringList seen;
        const char* paths[] = {"/timeshift/ts", "/timeshift/hls", "/timeshifts/ts",
                               "/streaming/timeshift.php"};
        for (int i = 0; i < 4; ++i) {
            const int status = statuses[i];
            server.route(paths[i], [&, status, path = paths[i]](const httplib::Request&) {
                const std::lock_guard lock(mutex);
                seen.append(QString::fromLatin1(path));
                // A stream that keeps coming: only its start is read.
                return kivo::test::Reply{.status = status,
                                         .body = QByteArray(status < 300 ? 4 << 20 : 10, 'G'),
                                         .contentType = "video/mp2t"};
            });
        }
        HttpClient http(HttpOptions{});
        const ArchiveReach reach = kivo::test::runSync(reachArchive(http, candidatesOn(server)));
        QCOMPARE(seen.size(), asked);
        if (answered >= 0) {
            QVERIFY(reach.answered);
            QCOMPARE(int(reach.answered->form), answered);
        } else {
            QVERIFY(!reach.answered);
            QCOMPARE(reach.failureText(), failure);
        }
    }

    void noServer() {
        quint16 port = 0;
        {
            kivo::test::TestHttpServer gone;
            port = quint16(gone.port());
        }
        HttpClient http(HttpOptions{});
        const QList<ArchiveCandidate> candidates{
            {XtreamArchiveForm::timeshiftTs, QStringLiteral("http://127.0.0.1:%1/timeshift/ts").arg(port)}};
        QVERIFY_THROWS_EXCEPTION(TransferError, kivo::test::runSync(reachArchive(http, candidates)));
    }
};

QTEST_GUILESS_MAIN(TestArchiveReach)
#include "test_archive_reach.moc"
