#include "support/test_http_server.h"
#include "ui/image_network.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <httplib.h>
#include <memory>

using namespace kivo;
using namespace std::chrono_literals;

// Lets a Reply be stored in a QVariant, which addColumn and QFETCH need. It has to stand outside
// any namespace, with the full type name, before the first use.
Q_DECLARE_METATYPE(kivo::test::Reply)

class TestImageNetwork : public QObject {
    Q_OBJECT
private slots:
    // A picture host that stalls or trickles must not keep a picture loading (and its
    // connection taken) for the session.
    void picturesEndByTheirLimits_data() {
        QTest::addColumn<test::Reply>("reply");
        QTest::addColumn<bool>("fails");
        // Each 50 ms pause is below the 500 ms idle limit, so only the 800 ms deadline can stop
        // this one; byte by byte it would take about 3000 ms.
        QTest::newRow("trickling") << test::Reply{.body = QByteArray(60, 'p'),
                                                  .contentType = "image/png",
                                                  .trickleMs = 50}
                                   << true;
        QTest::newRow("silent") << test::Reply{.body = "p", .contentType = "image/png", .delayMs = 3000}
                                << true;
        QTest::newRow("too large") << test::Reply{.body = QByteArray(100000, 'p'), .contentType = "image/png"}
                                   << true;
        QTest::newRow("fine") << test::Reply{.body = QByteArray(1000, 'p'), .contentType = "image/png"}
                              << false;
        // Compressed many times over its size: what counts is the picture, not the wire.
        const QByteArray bomb = test::gzipped(QByteArray(64 << 20, '\0'));
        // The 67108864 zero bytes decode to some 6700 times the 10000-byte cap.
        QTest::newRow("compressed bomb")
            << test::Reply{.body = bomb, .contentType = "image/png", .contentEncoding = "gzip"} << true;
        // Half of the stream still decodes to tens of megabytes, so both the size and the early
        // end are grounds for an error.
        QTest::newRow("compressed bomb, cut off") << test::Reply{.body = bomb,
                                                                 .contentType = "image/png",
                                                                 .contentEncoding = "gzip",
                                                                 .cutAfterBytes = bomb.size() / 2}
                                                  << true;
        // Some 65 KB in portions of 4096 take about 16 × 20 = 320 ms, inside the deadline. The
        // first portion alone already decodes to megabytes, so size is what ends this row.
        QTest::newRow("compressed bomb, trickling") << test::Reply{.body = bomb,
                                                                   .contentType = "image/png",
                                                                   .contentEncoding = "gzip",
                                                                   .trickleMs = 20,
                                                                   .trickleBytes = 4096}
                                                    << true;
    }
    void picturesEndByTheirLimits() {
        QFETCH(test::Reply, reply);
        QFETCH(bool, fails);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Internal problem")));
        test::TestHttpServer server;
        server.route("/poster.png", reply);
        QTemporaryDir cache;
        // The cache folder is new for each row, so no answer can come from an earlier one.
        ImageNetworkFactory factory(
            cache.path(), ImageNetworkLimits{.idleTimeout = 500ms, .deadline = 800ms, .maxBytes = 10000});
        QObject owner;
        QNetworkAccessManager* manager = factory.create(&owner);
        // Declared after the manager's owner and therefore destroyed first. A reply is a child of
        // its manager, and a manager that went earlier would delete it once, the pointer a second
        // time.
        std::unique_ptr<QNetworkReply> loading(
            manager->get(QNetworkRequest(QUrl(server.url("/poster.png")))));
        // The spy has to be attached before the event loop turns again, as a signal sent earlier
        // would be missed. The 10 s wait is far longer than the limits, so running out of it means
        // that they did not work.
        QSignalSpy finished(loading.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(loading->error() != QNetworkReply::NoError, fails);
    }

    // Picture hosts rarely send caching headers; a poster seen once still comes from the
    // disk afterwards, in this run and the next.
    void aPictureSeenOnceComesFromTheDisk() {
        test::TestHttpServer server;
        server.route("/poster.png", test::Reply{.body = QByteArray(1000, 'p'), .contentType = "image/png"});
        QTemporaryDir cache;
        // Returns true only for a finished, error-free reply with exactly the expected bytes, so a
        // damaged cache entry counts as a failure.
        const auto load = [&](QNetworkAccessManager* manager) {
            std::unique_ptr<QNetworkReply> loading(
                manager->get(QNetworkRequest(QUrl(server.url("/poster.png")))));
            QSignalSpy finished(loading.get(), &QNetworkReply::finished);
            return finished.wait(10000) && loading->error() == QNetworkReply::NoError &&
                   loading->readAll() == QByteArray(1000, 'p');
        };
        {
            // The block destroys the first factory and its owner before a second factory opens the
            // same folder, as the end of a run would.
            ImageNetworkFactory factory(cache.path());
            QObject owner;
            QNetworkAccessManager* manager = factory.create(&owner);
            QVERIFY(load(manager));
            QVERIFY(load(manager));
        }
        ImageNetworkFactory restarted(cache.path());
        QObject owner;
        QVERIFY(load(restarted.create(&owner)));
        // Three loads, one request: the second and third never reached the server, not even to ask
        // whether the picture had changed.
        QCOMPARE(server.requests().size(), size_t(1));
    }

    // A logo's address may carry the account: the cache keeps the picture under a hash of
    // the address, and no file holds the address, nor names it.
    void theCacheHoldsNoAddress() {
        const QByteArray secret = "Cq7CanaryZx4";
        test::TestHttpServer server;
        server.fallback([](const httplib::Request&) {
            return test::Reply{.body = QByteArray(1000, 'p'), .contentType = "image/png"};
        });
        QTemporaryDir cache;
        const QStringList addresses{server.url("/logo.png?token=" + QString::fromLatin1(secret)),
                                    server.url("/live/alice/" + QString::fromLatin1(secret) + "/logo.png")};
        const auto load = [&](QNetworkAccessManager* manager, const QString& address) {
            std::unique_ptr<QNetworkReply> loading(manager->get(QNetworkRequest(QUrl(address))));
            QSignalSpy finished(loading.get(), &QNetworkReply::finished);
            return finished.wait(10000) && loading->error() == QNetworkReply::NoError &&
                   loading->readAll() == QByteArray(1000, 'p');
        };
        {
            ImageNetworkFactory factory(cache.path());
            QObject owner;
            QNetworkAccessManager* manager = factory.create(&owner);
            for (const QString& address : addresses)
                QVERIFY(load(manager, address));
        }
        int files = 0;
        for (QDirIterator it(cache.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            ++files;
            QVERIFY2(!path.contains(QString::fromLatin1(secret)), qPrintable(path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY2(!bytes.contains(secret) && !bytes.contains("logo.png"), qPrintable(path));
        }
        QVERIFY(files >= 2);
        // Still found again: from the disk, in the next run.
        ImageNetworkFactory restarted(cache.path());
        QObject owner;
        QNetworkAccessManager* manager = restarted.create(&owner);
        for (const QString& address : addresses)
            QVERIFY(load(manager, address));
        QCOMPARE(server.requests().size(), size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestImageNetwork)
#include "test_image_network.moc"
