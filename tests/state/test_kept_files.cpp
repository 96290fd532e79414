// The files that keep a profile's catalogue and guide between runs: everything comes
// back as it went, and no damaged, foreign or half-written file is ever taken for one.
#include "state/kept/kept_buffer.h"
#include "state/kept/kept_checksum.h"
#include "state/kept/kept_lease.h"
#include "state/kept/kept_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <thread>

using namespace kivo;
using kivo::kept::KeptStore;
using kivo::kept::Kind;
using kivo::kept::Refusal;

namespace {

const QDateTime savedAt = QDateTime(QDate(2026, 12, 15), QTime(18, 40, 12, 345));

// Every field of every record set, with texts that repeat (shared in the file) and
// some that do not, empty ones, and characters beyond Latin-1.
CatalogSnapshot fullCatalogue(int scale = 1) {
    CatalogSnapshot c;
    c.liveCategories = {{"1", "News", StreamContentKind::live}, {"2", "Спорт ⚽", StreamContentKind::live}};
    c.movieCategories = {{"10", "Drama", StreamContentKind::movie}};
    c.seriesCategories = {{"20", "", StreamContentKind::series}};
    for (int i = 0; i < 3 * scale; ++i) {
        const QString id = QString::number(i);
        c.liveChannels.append({id, "Channel " + id, "http://127.0.0.1:9/logo/" + id + ".png",
                               i % 2 ? "2" : "1", i % 2 ? "Спорт ⚽" : "News",
                               "http://127.0.0.1:9/live/u/p/" + id + ".ts",
                               i == 0 ? QString() : "ch" + id + ".tv"});
        // Channels with catch-up: an Xtream one, and one of a playlist with its source and
        // a correction back in time.
        if (i % 3 == 1)
            c.liveChannels.last().archive = {.days = 7, .mode = ArchiveMode::xtream};
        if (i % 3 == 2)
            c.liveChannels.last().archive = {"http://127.0.0.1:9/arc/{utc}", -90 * 60, 365,
                                             ArchiveMode::flussonicTs};
        c.movies.append({id, "Film « " + id + " »", "http://127.0.0.1:9/p/" + id, "10", "Drama",
                         "http://127.0.0.1:9/movie/u/p/" + id + ".mkv", "7.5", "2019",
                         i % 2 ? "" : "A plot."});
    }
    SeriesItem series{"s1", "Show", "http://127.0.0.1:9/c/s1", "20", "", "8", "2020-01-02", "Plot", {}};
    SeriesEpisodeItem one{"e1", 1, 1, "Pilot", "http://127.0.0.1:9/series/u/p/e1.mp4", "00:42:00", {}};
    one.subtitleSources = {{"http://127.0.0.1:9/sub/e1.srt", "English", "en"},
                           {"http://127.0.0.1:9/s.vtt", "", "und"}};
    SeriesEpisodeItem two{"e2", 1, 2, "Second", "http://127.0.0.1:9/series/u/p/e2.mp4", "", {}};
    series.seasons.insert(1, {one, two});
    series.seasons.insert(0, {});
    c.series = {series, SeriesItem{"s2", "Bare", "", "20", "", "", "", "", {}}};
    return c;
}

EpgGuide fullGuide() {
    EpgGuide guide;
    const QDateTime start = QDateTime(QDate(2026, 12, 15), QTime(18, 0));
    for (const QString& channel : {QStringLiteral("ch1.tv"), QStringLiteral("ch2.tv"), QString()}) {
        for (int i = 0; i < 4; ++i)
            guide.programmesFor(channel).append({"Show " + QString::number(i) + " — " + channel,
                                                 start.addSecs(i * 1800), start.addSecs((i + 1) * 1800)});
    }
    return guide;
}

// The bytes of a file with a byte range replaced and the checksum made right again:
// damage that only the checks past the checksum can catch.
QByteArray withChecksum(QByteArray bytes) {
    const qsizetype covered = bytes.size() - 4;
    const quint32 crc = kept::checksum(QByteArrayView(bytes).first(covered));
    qToLittleEndian<quint32>(crc, bytes.data() + covered);
    return bytes;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The two ways a kept file is read: into a buffer whose texts are used in place, or
// copied from its bytes.
void mappedOrFromBytes() {
    QTest::addColumn<bool>("mapped");
    QTest::newRow("in place from the file") << true;
    QTest::newRow("from bytes") << false;
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The child process of the killed-writer test: starts writing the file through the
// store's writer, reports half of it written, and waits to be killed.
int writeHalfAndHang(const QString& path) {
    const QByteArray bytes = kept::encodeCatalog("A", fullCatalogue(2000), savedAt.addDays(1));
    kept::FileWriter writer(path);
    if (!writer.open() || !writer.write(QByteArrayView(bytes).first(bytes.size() / 2)))
        return 2;
    std::puts("half written");
    std::fflush(stdout);
    char line[8];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0; // the parent closes our input only if it failed to kill us
}

} // namespace

class TestKeptFiles : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    KeptStore store() const { return KeptStore(_dir.filePath("kept")); }

private slots:
    void cleanup() { QDir(_dir.filePath("kept")).removeRecursively(); }

    void aCatalogueAndItsGuideComeBackWhole() {
        const KeptStore files = store();
        QVERIFY(files.saveCatalog("A", fullCatalogue(), savedAt));
        QVERIFY(files.saveGuide("A", fullGuide(), savedAt.addSecs(60)));

        const auto catalogue = files.loadCatalog("A");
        QVERIFY(catalogue);
        QCOMPARE(catalogue->savedAt, savedAt);
        QCOMPARE(catalogue->catalog, fullCatalogue());
        const auto guide = files.loadGuide("A");
        QVERIFY(guide);
        QCOMPARE(guide->savedAt, savedAt.addSecs(60));
        QCOMPARE(guide->guide, fullGuide());
        QCOMPARE(guide->windowEnd, QDateTime(QDate(2026, 12, 15), QTime(20, 0)));
        // Programme times come back as local times, as the guide parser gives them.
        QCOMPARE(guide->guide.find("ch1.tv")->first().start.timeSpec(), Qt::LocalTime);

        // Stream addresses can carry the account's password: owner-only, folder too.
        const auto groupOrOthers = [](const QString& path) {
            return int(QFile::permissions(path).toInt() & 0x77);
        };
        for (const Kind kind : {Kind::catalog, Kind::guide}) {
            QCOMPARE(groupOrOthers(files.pathOf("A", kind)), 0);
            QVERIFY(QFile::permissions(files.pathOf("A", kind))
                        .testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        QCOMPARE(groupOrOthers(files.folder()), 0);
    }

    // Texts read back use the mapped file in place (or share blocks of memory, when read
    // from bytes), yet behave as values: changing one leaves its neighbours alone, one kept
    // after its catalogue stays readable, and each ends in a 0 for code that reads it as a
    // C string.
    void textsReadBackAreValues_data() { mappedOrFromBytes(); }
    void textsReadBackAreValues() {
        QFETCH(bool, mapped);
        const KeptStore files = store();
        QVERIFY(files.saveCatalog("A", fullCatalogue(50), savedAt));
        QString kept;
        QString grown;
        {
            auto catalogue = mapped ? files.loadCatalog("A")
                                    : kept::decodeCatalog(readAll(files.pathOf("A", Kind::catalog)), "A");
            QVERIFY(catalogue);
            kept = catalogue->catalog.movies.at(7).name;
            grown = catalogue->catalog.movies.at(3).name;
            grown.append(" and more");
            grown.prepend("Before ");
            catalogue->catalog.movies[4].name[0] = u'X';
            QCOMPARE(catalogue->catalog.movies.at(3).name, QString("Film « 3 »"));
            QCOMPARE(catalogue->catalog.movies.at(5).name, QString("Film « 5 »"));
            QCOMPARE(catalogue->catalog.movies.at(4).name, QString("Xilm « 4 »"));
            for (const VodMovieItem& movie : catalogue->catalog.movies) {
                const ushort* units = movie.name.utf16();
                QCOMPARE(units[movie.name.size()], ushort(0));
            }
        }
        QCOMPARE(kept, QString("Film « 7 »"));
        QCOMPARE(grown, QString("Before Film « 3 » and more"));
        kept.append(QString(2'000'000, u'x'));
        QCOMPARE(kept.size(), 10 + 2'000'000);
        QVERIFY(kept.startsWith("Film « 7 »x"));
        kept.chop(2'000'000);
        kept.squeeze();
        QCOMPARE(kept, QString("Film « 7 »"));
    }

    // A file of more than a megabyte is read while its checksum is worked out on another
    // thread; a reader in place writes into its mapping meanwhile, which the checksum must
    // not see. A good file is taken, in place and from bytes; a byte changed where only the
    // checksum can tell (inside a text) is refused as damaged, and the file is gone.
    // The checksum is worked out on bytes nothing writes to: on the copy apart when there
    // is one, else on the bytes themselves before the reader (which may write into them)
    // starts. A reader that never says when to start it still has its file checked.
    void theChecksumNeverSeesTheReadersWrites_data() {
        QTest::addColumn<bool>("apart");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("startsIt");
        QTest::addColumn<bool>("damaged");
        for (const bool apart : {true, false}) {
            for (const int scale : {1, 6000}) { // under and over the size checked on a thread
                for (const bool startsIt : {true, false}) {
                    for (const bool damaged : {false, true}) {
                        QTest::addRow("%s, %s, %s, %s", apart ? "a copy apart" : "no copy apart",
                                      scale == 1 ? "small" : "large", startsIt ? "started" : "never started",
                                      damaged ? "damaged" : "whole")
                            << apart << scale << startsIt << damaged;
                    }
                }
            }
        }
    }
    void theChecksumNeverSeesTheReadersWrites() {
        QFETCH(bool, apart);
        QFETCH(int, scale);
        QFETCH(bool, startsIt);
        QFETCH(bool, damaged);
        QByteArray bytes = kept::encodeCatalog("A", fullCatalogue(scale), savedAt);
        if (damaged)
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x04);
        const QByteArray copy = QByteArray(bytes.constData(), bytes.size());
        Refusal why = Refusal::missing;
        const std::optional<int> read = kept::unframeAndRead<int>(
            bytes, apart ? QByteArrayView(copy) : QByteArrayView(), Kind::catalog, "A", &why,
            [&bytes, startsIt](const kept::Unframed& framed, const std::function<void()>& startChecksum) {
                // As a reader in place writes each block's header into the bytes.
                char* payload = bytes.data() + (framed.payload.data() - bytes.constData());
                payload[framed.payload.size() / 3] = char(payload[framed.payload.size() / 3] ^ 0x7F);
                if (startsIt)
                    startChecksum();
                return std::optional<int>(1);
            });
        QCOMPARE(read.has_value(), !damaged);
        QCOMPARE(why, damaged ? Refusal::damaged : Refusal::none);
    }

    void aLargeFileIsCheckedBesideTheReading_data() { mappedOrFromBytes(); }
    void aLargeFileIsCheckedBesideTheReading() {
        QFETCH(bool, mapped);
        const KeptStore files = store();
        const CatalogSnapshot large = fullCatalogue(6000);
        EpgGuide guide;
        for (int i = 0; i < 20000; ++i)
            guide.programmesFor("ch" + QString::number(i % 50))
                .append({"Programme " + QString::number(i), savedAt.addSecs(60 * i),
                         savedAt.addSecs(60 * i + 60)});
        const auto load = [&](Kind kind, Refusal* why) -> bool {
            const QString path = files.pathOf("A", kind);
            if (kind == Kind::catalog) {
                const auto kept =
                    mapped ? files.loadCatalog("A", why) : kept::decodeCatalog(readAll(path), "A", why);
                return kept && kept->catalog == large;
            }
            const auto kept = mapped ? files.loadGuide("A", why) : kept::decodeGuide(readAll(path), "A", why);
            return kept && kept->guide == guide;
        };
        for (const Kind kind : {Kind::catalog, Kind::guide}) {
            const QString path = files.pathOf("A", kind);
            const auto save = [&] {
                return kind == Kind::catalog ? files.saveCatalog("A", large, savedAt)
                                             : files.saveGuide("A", guide, savedAt);
            };
            QVERIFY(save());
            const QByteArray good = readAll(path);
            QVERIFY(good.size() > (1 << 20));
            Refusal why = Refusal::damaged;
            QVERIFY(load(kind, &why));
            QCOMPARE(why, Refusal::none);

            // A letter of a text that appears once: the records read well without it.
            const QString unique =
                kind == Kind::catalog ? QStringLiteral("Channel 5999") : QStringLiteral("Programme 19999");
            const qsizetype at =
                good.indexOf(QByteArray(reinterpret_cast<const char*>(unique.utf16()), 2 * unique.size()));
            QVERIFY(at > 0);
            QByteArray damaged = good;
            damaged[at] = char(damaged[at] ^ 0x20);
            writeAll(path, damaged);
            why = Refusal::none;
            QVERIFY(!load(kind, &why));
            QCOMPARE(why, Refusal::damaged);
            if (mapped)
                QVERIFY(!QFile::exists(path));
        }
    }

    // A mapped file stays while any of its texts does, even once the file is replaced or
    // deleted, and is let go with its last text.
    void aMappedFileLivesAsLongAsItsTexts() {
        if (!qtarray::sharesTexts)
            QSKIP("texts are copied with this build");
        const KeptStore files = store();
        kept::releaseUnused();
        const qsizetype before = kept::retainedCount();
        QVERIFY(files.saveCatalog("A", fullCatalogue(20), savedAt));
        QString name;
        QList<LiveChannelItem> channels;
        {
            auto catalogue = files.loadCatalog("A");
            QVERIFY(catalogue);
            QCOMPARE(kept::retainedCount(), before + 1);
            name = catalogue->catalog.movies.at(9).name;
            channels = catalogue->catalog.liveChannels;
        }
        // The next save renames a new file over it, then the profile goes.
        QVERIFY(files.saveCatalog("A", fullCatalogue(2), savedAt.addDays(1)));
        QCOMPARE(kept::retainedCount(), before + 1);
        files.remove("A");
        kept::releaseUnused();
        QCOMPARE(kept::retainedCount(), before + 1);
        QCOMPARE(name, QString("Film « 9 »"));
        QCOMPARE(channels, fullCatalogue(20).liveChannels);

        name.clear();
        kept::releaseUnused();
        QCOMPARE(kept::retainedCount(), before + 1); // the channels still use it
        channels.clear();
        kept::releaseUnused();
        QCOMPARE(kept::retainedCount(), before);
        // A file refused, or one without texts, keeps no mapping.
        QVERIFY(files.saveCatalog("A", CatalogSnapshot{}, savedAt));
        QVERIFY(files.loadCatalog("A"));
        QVERIFY(!files.loadCatalog("B"));
        QCOMPARE(kept::retainedCount(), before);
    }

    // Another program that cuts a kept file short or writes into it while its catalogue
    // shows changes nothing shown, and never ends the process (a mapped file gave SIGBUS
    // at the first text past its new end, and showed the new bytes without a check).
    void changesToAFileInUseChangeNothingShown_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("cut to nothing") << "cut 0";
        QTest::newRow("cut to a tenth") << "cut 10";
        QTest::newRow("written over in place") << "overwrite";
    }
    void changesToAFileInUseChangeNothingShown() {
        QFETCH(QString, change);
        const KeptStore files = store();
        const CatalogSnapshot original = fullCatalogue(3000);
        QVERIFY(files.saveCatalog("A", original, savedAt));
        const QString path = files.pathOf("A", Kind::catalog);
        auto catalogue = files.loadCatalog("A");
        QVERIFY(catalogue);
        {
            // The same file (no rename): what another program's open() and write() do.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (change.startsWith("cut")) {
                const int tenths = change.mid(4).toInt();
                QVERIFY(file.resize(file.size() * tenths / 100));
            } else {
                const QByteArray letters(int(file.size()), 'Z');
                QCOMPARE(file.write(letters), letters.size());
            }
        }
        QCOMPARE(catalogue->catalog, original);
        QCOMPARE(catalogue->catalog.movies.last().name, QString("Film « 8999 »"));
    }

    // Another program that writes into a kept file the catalogue uses, or cuts it short,
    // changes nothing shown, and goes on once it has been let. Where this process can hold
    // a lease on the file, the file is mapped and the writer waits while the bytes are made
    // the player's own; where the file is already open for writing somewhere, no lease can
    // be had and the file is read into memory instead. The writer is a real second process,
    // started while the test's event loop runs.
    void anotherProgramsWriteGoesOnAndChangesNothingShown_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("openForWritingFirst");
        QTest::addColumn<qint64>("sizeAfter"); // -1: as before
        const QStringList cutToNothing = {"if=/dev/null", "of=FILE", "status=none"};
        const QStringList cutToAPage = {"if=/dev/null", "of=FILE", "bs=4096", "seek=1", "status=none"};
        const QStringList overwrite = {"if=/dev/zero", "of=FILE",      "bs=4096",
                                       "count=ALL",    "conv=notrunc", "status=none"};
        QTest::newRow("cut to nothing, leased") << "dd" << cutToNothing << false << qint64(0);
        QTest::newRow("cut to a page, leased") << "dd" << cutToAPage << false << qint64(4096);
        QTest::newRow("written over in place, leased") << "dd" << overwrite << false << qint64(-1);
        QTest::newRow("cut to nothing, read") << "dd" << cutToNothing << true << qint64(0);
        QTest::newRow("written over in place, read") << "dd" << overwrite << true << qint64(-1);
    }
    void anotherProgramsWriteGoesOnAndChangesNothingShown() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, openForWritingFirst);
        QFETCH(qint64, sizeAfter);
        const KeptStore files = store();
        const CatalogSnapshot original = fullCatalogue(3000);
        QVERIFY(files.saveCatalog("A", original, savedAt));
        const QString path = files.pathOf("A", Kind::catalog);
        const qint64 sizeBefore = QFileInfo(path).size();
        QVERIFY(sizeBefore > 64 * 4096);
        std::unique_ptr<kept::KeptBuffer> buffer;
        {
            QFile writer(path); // held open for writing: no lease can be taken meanwhile
            if (openForWritingFirst)
                QVERIFY(writer.open(QIODevice::ReadWrite));
            buffer = kept::KeptBuffer::read(path);
        }
        QVERIFY(buffer);
        if (!openForWritingFirst && !kept::lease::available())
            QSKIP("no leases in this process");
        QCOMPARE(buffer->mapsTheFile(), !openForWritingFirst);
        auto catalogue =
            kept::decodeCatalog(QByteArrayView(buffer->data(), buffer->size()), "A", nullptr, buffer.get());
        QVERIFY(catalogue);

        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        QSignalSpy finished(&writer, &QProcess::finished);
        arguments.replaceInStrings("of=FILE", "of=" + path);
        arguments.replaceInStrings("count=ALL",
                                   "count=" + QString::number(sizeBefore / 4096)); // all but the tail
        writer.start(program, arguments);
        QVERIFY(finished.wait(30'000));
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);

        // The writer went on, and did what it does.
        QCOMPARE(QFileInfo(path).size(), sizeAfter < 0 ? sizeBefore : sizeAfter);
        QVERIFY(!buffer->mapsTheFile());
        // Every text reads as before, the last ones past the file's new end too.
        QCOMPARE(catalogue->catalog, original);
        QCOMPARE(catalogue->catalog.movies.last().name, QString("Film « 8999 »"));
        catalogue.reset();
        QVERIFY(!buffer->inUse());
    }

    // The texts' reference counts lie in the file's pages: copies of the texts taken and
    // dropped on another thread while a writer's coming has the bytes copied are neither
    // lost nor counted twice, so the buffer is let go exactly when the last text goes.
    void textsCopiedOnAnotherThreadDuringTheCopyKeepTheirCount() {
        if (!qtarray::sharesTexts)
            QSKIP("texts are copied with this build");
        const KeptStore files = store();
        const CatalogSnapshot original = fullCatalogue(3000);
        QVERIFY(files.saveCatalog("A", original, savedAt));
        const QString path = files.pathOf("A", Kind::catalog);
        std::unique_ptr<kept::KeptBuffer> buffer = kept::KeptBuffer::read(path);
        QVERIFY(buffer);
        if (!buffer->mapsTheFile())
            QSKIP("no leases in this process");
        auto catalogue =
            kept::decodeCatalog(QByteArrayView(buffer->data(), buffer->size()), "A", nullptr, buffer.get());
        QVERIFY(catalogue);
        std::atomic<bool> stop = false;
        std::atomic<qint64> rounds = 0;
        std::thread copier([&] {
            while (!stop.load()) {
                QStringList names;
                for (const auto& movie : std::as_const(catalogue->catalog.movies))
                    names.append(movie.name);
                rounds.fetch_add(1);
            }
        });
        QProcess writer;
        QSignalSpy finished(&writer, &QProcess::finished);
        writer.start("dd", {"if=/dev/null", "of=" + path, "status=none"});
        QVERIFY(finished.wait(30'000));
        QCOMPARE(writer.exitCode(), 0);
        stop = true;
        copier.join();
        QVERIFY(rounds.load() > 0);
        QVERIFY(!buffer->mapsTheFile());
        QCOMPARE(catalogue->catalog, original);
        QVERIFY(buffer->inUse());
        catalogue.reset();
        QVERIFY(!buffer->inUse());
    }

    // Only a regular file of at most the largest size a kept file can have is read: a link
    // to a device (which never ends), a pipe (whose opening waits for a writer), a folder
    // or a file grown past the bound give nothing at once, as a damaged file does, and the
    // name is taken out of the folder (the device itself stays).
    void onlyARegularFileOfABoundedSizeIsRead_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("a link to /dev/zero") << "zero";
        QTest::newRow("a pipe") << "fifo";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a file larger than any kept file") << "large";
    }
    void onlyARegularFileOfABoundedSizeIsRead() {
        QFETCH(QString, what);
        const KeptStore files = store();
        QVERIFY(QDir().mkpath(files.folder()));
        for (const Kind kind : {Kind::catalog, Kind::guide}) {
            const QString path = files.pathOf("A", kind);
            if (what == "zero") {
                QVERIFY(QFile::link("/dev/zero", path));
            } else if (what == "fifo") {
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else if (what == "folder") {
                QVERIFY(QDir().mkpath(path));
            } else {
                QFile file(path); // sparse: no disk taken
                QVERIFY(file.open(QIODevice::WriteOnly));
                QVERIFY(file.resize(kept::KeptBuffer::maxFileBytes + 1));
            }
            Refusal why = Refusal::none;
            const bool taken = kind == Kind::catalog ? files.loadCatalog("A", &why).has_value()
                                                     : files.loadGuide("A", &why).has_value();
            QVERIFY(!taken);
            QCOMPARE(why, Refusal::damaged);
            if (what != "folder")
                QVERIFY(!QFileInfo(path).isSymLink() && !QFileInfo::exists(path));
        }
        QVERIFY(QFileInfo("/dev/zero").exists());
    }

    // The checksum: CRC-32C as everyone computes it, and the same value with or without
    // the processor's instruction, whatever the length and the alignment.
    void checksumIsTheSameOnEveryPath() {
        QCOMPARE(kept::crc32c("123456789"), 0xE3069283u);
        QCOMPARE(kept::crc32c("56789", kept::crc32c("1234")), 0xE3069283u);
        QCOMPARE(kept::crc32c(QByteArray(32, '\0')), 0x8A9136AAu);
        std::mt19937 random(7);
        QByteArray bytes(4096 + 64, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        for (const qsizetype length : {0, 1, 7, 8, 23, 24, 25, 47, 48, 100, 1000, 4096}) {
            for (const qsizetype offset : {0, 1, 3, 8}) {
                const QByteArrayView piece = QByteArrayView(bytes).sliced(offset, length);
                QCOMPARE(kept::checksum(piece), kept::checksum(piece, kept::ChecksumPath::portable));
            }
        }
        // Every byte counts, in every lane.
        const quint32 whole = kept::checksum(QByteArrayView(bytes).first(4096));
        for (const qsizetype at : {0, 1359, 1360, 2719, 2720, 4095}) { // lanes of 1360 bytes
            QByteArray flipped = bytes.first(4096);
            flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
            QVERIFY(kept::checksum(flipped) != whole);
        }
    }

    // The checksum worked out while a file is read, in two pieces fed a slice at a time,
    // is the one checksum() gives; so are the fast CRC and the joining of two CRCs.
    void theChecksumWorkedOutWhileReadingIsTheSame() {
        std::mt19937 random(11);
        QByteArray bytes(300'000, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        for (const qsizetype length : {0, 5, 100, 4096, 100'000, 299'993}) {
            const QByteArrayView all = QByteArrayView(bytes).first(length);
            QCOMPARE(kept::crc32cFast(all), kept::crc32c(all));
            QCOMPARE(kept::crc32cFast(all, 0x12345678u), kept::crc32c(all, 0x12345678u));
            const qsizetype cut = length / 3;
            QCOMPARE(
                kept::crc32cConcat(kept::crc32c(all.first(cut)), kept::crc32c(all.sliced(cut)), length - cut),
                kept::crc32c(all));
            for (const qsizetype half :
                 {qsizetype(0), length / 2, std::min(length, length / 3 + 1), length}) {
                for (const qsizetype slice : {qsizetype(1000), qsizetype(65536)}) {
                    kept::PiecewiseChecksum piecewise(length, half);
                    for (qsizetype at = half; at < length; at += slice) // the second piece first
                        piecewise.feed(1, at, all.sliced(at, std::min(slice, length - at)));
                    for (qsizetype at = 0; at < half; at += slice)
                        piecewise.feed(0, at, all.sliced(at, std::min(slice, half - at)));
                    QCOMPARE(piecewise.value(), kept::checksum(all));
                }
            }
        }
    }

    // Ids are the profile's own text: none reaches outside the folder or meets another's file.
    void everyIdHasAFileOfItsOwn() {
        const KeptStore files = store();
        const QStringList ids = {"1734", "../x", "a/b", "", ".", "é"};
        for (const QString& id : ids) {
            const QString path = files.pathOf(id, Kind::catalog);
            QCOMPARE(QFileInfo(path).absolutePath(), QDir(files.folder()).absolutePath());
            QVERIFY(files.saveCatalog(
                id, CatalogSnapshot{.liveCategories = {{id, id, StreamContentKind::live}}}, savedAt));
        }
        for (const QString& id : ids)
            QCOMPARE(files.loadCatalog(id)->catalog.liveCategories.first().categoryId, id);
    }

    void damagedFilesAreDroppedUnread_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("at"); // tenths of the file, or a byte offset
        QTest::addColumn<Refusal>("why");
        for (int tenth = 0; tenth < 10; ++tenth)
            QTest::addRow("cut at %d/10", tenth) << "cut" << tenth << Refusal::damaged;
        QTest::newRow("flipped byte in the header") << "flip" << 20 << Refusal::damaged;
        QTest::newRow("flipped byte in the texts") << "flip" << -3 << Refusal::damaged;
        QTest::newRow("flipped byte in the records") << "flip" << -2 << Refusal::damaged;
        QTest::newRow("flipped checksum") << "flip" << -1 << Refusal::damaged;
        QTest::newRow("older format") << "version" << 0 << Refusal::otherVersion;
        QTest::newRow("another profile's file") << "profile" << 0 << Refusal::otherProfile;
        QTest::newRow("a guide where the catalogue goes") << "kind" << 0 << Refusal::otherKind;
        QTest::newRow("records cut, checksum right") << "payload cut" << 0 << Refusal::damaged;
        QTest::newRow("a text index past the table, checksum right") << "bad index" << 0 << Refusal::damaged;
        QTest::newRow("a count past the end, checksum right") << "bad count" << 0 << Refusal::damaged;
        QTest::newRow("not a kept file") << "garbage" << 0 << Refusal::damaged;
        QTest::newRow("empty") << "empty" << 0 << Refusal::damaged;
    }
    void damagedFilesAreDroppedUnread() {
        QFETCH(QString, damage);
        QFETCH(int, at);
        QFETCH(Refusal, why);
        const KeptStore files = store();
        QVERIFY(files.saveCatalog("A", fullCatalogue(), savedAt));
        const QString path = files.pathOf("A", Kind::catalog);
        const QByteArray good = readAll(path);
        QByteArray bytes = good;
        // Offsets of the parts of a file: 36 bytes of header, the id "A", 3 bytes of
        // padding, then the payload.
        const qsizetype payloadStart = 36 + 1 + 3;
        if (damage == "cut") {
            bytes.truncate(bytes.size() * at / 10);
        } else if (damage == "flip") {
            const qsizetype offset = at == -1   ? bytes.size() - 2
                                     : at == -2 ? bytes.size() - 40
                                     : at == -3 ? payloadStart + 30
                                                : at;
            bytes[offset] = static_cast<char>(bytes[offset] ^ 0x10);
        } else if (damage == "version") {
            qToLittleEndian<quint32>(kept::formatVersion - 1, bytes.data() + 8);
            bytes = withChecksum(bytes);
        } else if (damage == "profile") {
            bytes = kept::encodeCatalog("B", fullCatalogue(), savedAt);
        } else if (damage == "kind") {
            bytes = kept::encodeGuide("A", fullGuide(), savedAt);
        } else if (damage == "payload cut") {
            const auto framed = kept::unframe(good, Kind::catalog, "A");
            QVERIFY(framed);
            bytes = kept::frame(framed->header, framed->payload.first(framed->payload.size() - 9));
        } else if (damage == "bad index" || damage == "bad count") {
            // The last record's last field is a text index (a series' plot is followed by
            // its season count, 0 for the bare series): point it far past the table, or
            // make that count huge.
            const qsizetype field = bytes.size() - 4 - (damage == "bad index" ? 8 : 4);
            qToLittleEndian<quint32>(0x7FFFFFF0u, bytes.data() + field);
            bytes = withChecksum(bytes);
        } else if (damage == "garbage") {
            bytes = QByteArray(4096, 'x');
        } else {
            bytes.clear();
        }
        writeAll(path, bytes);

        Refusal refusal = Refusal::none;
        kept::releaseUnused();
        const qsizetype mappings = kept::retainedCount();
        QVERIFY(!files.loadCatalog("A", &refusal));
        QCOMPARE(refusal, why);
        QCOMPARE(kept::retainedCount(), mappings); // the texts read before the damage are gone
        QVERIFY2(!QFile::exists(path), "an unusable file is removed");
        // Nothing there now, and the next save is whole again.
        QVERIFY(!files.loadCatalog("A", &refusal));
        QCOMPARE(refusal, Refusal::missing);
        QVERIFY(files.saveCatalog("A", fullCatalogue(), savedAt));
        QCOMPARE(files.loadCatalog("A")->catalog, fullCatalogue());
    }

    // Damage the checksum does not catch (its value made right again), at every byte of a
    // file: read in place or copied, the file is refused or read whole, and nothing is
    // read outside it (the sanitized build checks that).
    void damageAtEveryByteIsSafe() {
        const KeptStore files = store();
        const QString path = files.pathOf("A", Kind::catalog);
        QVERIFY(files.saveCatalog("A", fullCatalogue(), savedAt));
        const QByteArray good = readAll(path);
        int refused = 0;
        for (qsizetype step = 0; step < 3 * (good.size() - 4); ++step) {
            const qsizetype at = step / 3;
            const char flips[3] = {0x5A, char(0x80), 0x01}; // into the high bits, and the low
            QByteArray bytes = good;
            bytes[at] = static_cast<char>(bytes[at] ^ flips[step % 3]);
            bytes = withChecksum(bytes);
            const auto copied = kept::decodeCatalog(bytes, "A");
            writeAll(path, bytes);
            const auto mapped = files.loadCatalog("A");
            QCOMPARE(mapped.has_value(), copied.has_value());
            if (copied)
                QCOMPARE(mapped->catalog, copied->catalog);
            else
                ++refused;
        }
        QVERIFY(refused > 0);
        kept::releaseUnused();
    }

    // The movies are read on a thread of their own from where the channels end, and the
    // series from where the movies end: a bad text index or count anywhere in the three
    // lists refuses the file, whichever reader meets it.
    void aFaultInAnyListRefusesTheFile_data() { mappedOrFromBytes(); }
    void aFaultInAnyListRefusesTheFile() {
        QFETCH(bool, mapped);
        const KeptStore files = store();
        const QString path = files.pathOf("A", Kind::catalog);
        const CatalogSnapshot catalogue = fullCatalogue();
        QVERIFY(files.saveCatalog("A", catalogue, savedAt));
        const QByteArray good = readAll(path);
        // The payload (after the 40 bytes of the frame for the id "A"): the table of the
        // texts, the texts, then the records.
        const char* payload = good.constData() + 40;
        const auto textCount = qFromLittleEndian<quint32>(payload);
        const auto blockCount = qFromLittleEndian<quint32>(payload + 4);
        const auto areaUnits = qFromLittleEndian<quint64>(payload + 8);
        const qsizetype table = 16 + 16 * qsizetype(blockCount) + 12 * qsizetype(textCount);
        const qsizetype records = 40 + table + (8 - table % 8) % 8 + 2 * qsizetype(areaUnits);
        const qsizetype channels = records + 3 * 4 +
                                   12 * (catalogue.liveCategories.size() + catalogue.movieCategories.size() +
                                         catalogue.seriesCategories.size());
        const qsizetype movies = channels + 4 + 9 * 4 * catalogue.liveChannels.size();
        const qsizetype series = movies + 4 + 9 * 4 * catalogue.movies.size();
        const auto wordAt = [&good](qsizetype at) {
            return qFromLittleEndian<quint32>(good.constData() + at);
        };
        QCOMPARE(wordAt(channels), quint32(catalogue.liveChannels.size()));
        QCOMPARE(wordAt(movies), quint32(catalogue.movies.size()));
        QCOMPARE(wordAt(series), quint32(catalogue.series.size()));
        // Every word of the channels and the movies is a count, a text index or a channel's
        // packed archive, and so is the series' count.
        for (qsizetype at = channels; at <= series; at += 4) {
            QByteArray bytes = good;
            qToLittleEndian<quint32>(0xFFFFFFFFu, bytes.data() + at);
            bytes = withChecksum(bytes);
            Refusal why = Refusal::none;
            if (mapped) {
                writeAll(path, bytes);
                QVERIFY2(!files.loadCatalog("A", &why), qPrintable(QString::number(at - channels)));
            } else {
                QVERIFY2(!kept::decodeCatalog(bytes, "A", &why), qPrintable(QString::number(at - channels)));
            }
            QCOMPARE(why, Refusal::damaged);
        }
        kept::releaseUnused();
        QCOMPARE(kept::retainedCount(), 0);
    }

    // A text's own 0 is not read at load (that would touch every text), but the 0 that
    // ends its block is: a reader going by the 0 (utf16()) never leaves the block. The
    // last text of the only block here is the last unique one written, "Bare".
    void theZeroAfterATextAndAtTheEndOfItsBlock_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::newRow("a text inside its block") << QStringLiteral("Film « 1 »") << true;
        QTest::newRow("the last text of its block") << QStringLiteral("Bare") << false;
    }
    void theZeroAfterATextAndAtTheEndOfItsBlock() {
        QFETCH(QString, text);
        QFETCH(bool, read);
        const KeptStore files = store();
        const QString path = files.pathOf("A", Kind::catalog);
        QVERIFY(files.saveCatalog("A", fullCatalogue(), savedAt));
        QByteArray bytes = readAll(path);
        const QByteArray units(reinterpret_cast<const char*>(text.utf16()), 2 * (text.size() + 1));
        const qsizetype at = bytes.indexOf(units);
        QVERIFY(at > 0);
        QCOMPARE(bytes.indexOf(units, at + 1), -1);
        bytes[at + 2 * text.size()] = 'X'; // the 0 after the text
        bytes = withChecksum(bytes);
        writeAll(path, bytes);
        const auto mapped = files.loadCatalog("A");
        const auto copied = kept::decodeCatalog(bytes, "A");
        QCOMPARE(mapped.has_value(), read);
        QCOMPARE(copied.has_value(), read);
        if (read) {
            QCOMPARE(mapped->catalog, fullCatalogue());
            QCOMPARE(copied->catalog, fullCatalogue());
            const QString& name = mapped->catalog.movies.at(1).name;
            QCOMPARE(name, text);
            if (qtarray::sharesTexts) { // read in place, not copied
                const QString upToTheZero =
                    QString::fromUtf16(reinterpret_cast<const char16_t*>(name.utf16()));
                QVERIFY(upToTheZero.size() > name.size());
                QVERIFY(upToTheZero.startsWith(text + QLatin1Char('X')));
            }
        }
        kept::releaseUnused();
    }

    void aGuideFileIsCheckedTheSameWay() {
        const KeptStore files = store();
        QVERIFY(files.saveGuide("A", fullGuide(), savedAt));
        QByteArray bytes = readAll(files.pathOf("A", Kind::guide));
        bytes.chop(bytes.size() / 3);
        writeAll(files.pathOf("A", Kind::guide), bytes);
        QVERIFY(!files.loadGuide("A"));
        QVERIFY(!QFile::exists(files.pathOf("A", Kind::guide)));
    }

    // A writer killed half-way (power cut, crash) leaves the file as it was before.
    void aKilledWriterLeavesThePreviousFile() {
        const KeptStore files = store();
        QVERIFY(files.saveCatalog("A", fullCatalogue(), savedAt));
        const QString path = files.pathOf("A", Kind::catalog);

        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {"--write-half", path});
        QVERIFY(writer.waitForStarted());
        while (!writer.canReadLine())
            QVERIFY2(writer.waitForReadyRead(30000), "the writer did not report");
        QCOMPARE(writer.readLine().trimmed(), QByteArray("half written"));
        writer.kill();
        QVERIFY(writer.waitForFinished());

        // Its temporary file may be left beside the kept one: it is never read.
        const auto kept = files.loadCatalog("A");
        QVERIFY(kept);
        QCOMPARE(kept->savedAt, savedAt);
        QCOMPARE(kept->catalog, fullCatalogue());
        QVERIFY(files.saveCatalog("A", fullCatalogue(2), savedAt.addDays(1)));
        QCOMPARE(files.loadCatalog("A")->catalog, fullCatalogue(2));
    }

    // Deleting a profile's files leaves the others' alone.
    void removeTakesBothFilesOfOneProfile() {
        const KeptStore files = store();
        for (const QString id : {"A", "B"}) {
            QVERIFY(files.saveCatalog(id, fullCatalogue(), savedAt));
            QVERIFY(files.saveGuide(id, fullGuide(), savedAt));
        }
        files.remove("A");
        QVERIFY(!QFile::exists(files.pathOf("A", Kind::catalog)));
        QVERIFY(!QFile::exists(files.pathOf("A", Kind::guide)));
        QVERIFY(files.loadCatalog("B"));
        QVERIFY(files.loadGuide("B"));
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--write-half") == 0) {
        QCoreApplication app(argc, argv);
        return writeHalfAndHang(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestKeptFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_kept_files.moc"
