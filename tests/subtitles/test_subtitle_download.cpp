/*
 * Exercises the subtitle download against a local HTTP server, from raw bytes to the file on disk.
 * The decoding tests call the service's static functions directly, while the download tests
 * register a route, run the download to its end and then inspect the path, content, permissions or
 * error. The tests share one service object and one temporary folder, which stands in for the
 * system's through TMPDIR. Because files stay in that folder from one test to the next, a test
 * that depends on its state first removes, creates or fills it. The HTTP server, in contrast, is
 * new for each data row.
 */
#include "subtitles/opensubtitles_service.h"
#include "support/run_sync.h"
#include "support/test_http_server.h"

#include <QtTest>
#include <iconv.h>
#include <unistd.h>

using namespace kivo;

namespace {

// Takes ints because values such as 0xEF do not fit a signed char and would be rejected as
// narrowing inside braces. Appending one byte at a time also keeps zeros, which a C string
// constructor would stop at.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    for (const int value : values)
        result.append(static_cast<char>(value));
    return result;
}

// The marker text keeps a file that cannot be opened apart from one that exists but is empty,
// which the "empty body" row expects.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY and QCOMPARE expand to a plain return on failure, so a helper using them must return
// void. They leave this helper, not the calling test, though the failure is still recorded.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

} // namespace

class TestSubtitleDownload : public QObject {
    Q_OBJECT

    // The user's temporary folder for this run; the service reads it per download.
    QTemporaryDir _temp;
    // Held from initTestCase() until cleanupTestCase() puts it back into the environment.
    QByteArray _previousTmp;
    OpenSubtitlesService _service;

    // The file host of each test; see cleanup().
    std::unique_ptr<test::TestHttpServer> _files;

    QString folder() const { return _temp.filePath(QStringLiteral("kivo_subtitles")); }

private slots:
    void initTestCase() {
        QVERIFY(_temp.isValid());
        _previousTmp = qgetenv("TMPDIR");
        // Must come before the first use of the subtitle folder, or the tests would work in the
        // real temporary folder. The comparison that follows proves that the service has picked up
        // the new value.
        qputenv("TMPDIR", _temp.path().toUtf8());
        QCOMPARE(OpenSubtitlesService::subtitleFolder(), folder());
    }
    void cleanupTestCase() { qputenv("TMPDIR", _previousTmp); }
    // QtTest runs init() and cleanup() around each data row, so routes and recorded requests never
    // carry over, and requests().at(0) is the current row's first request.
    void init() { _files = std::make_unique<test::TestHttpServer>(); }
    void cleanup() {
        // The server waits for open keep-alive connections when it stops.
        _service.http().manager().clearConnectionCache();
        // Must follow the cache clearing. A test may already have reset the pointer to simulate a
        // dead host; resetting it again does nothing.
        _files.reset();
    }

    // Rows pair raw input with the expected text. The order of precedence they fix is: byte-order
    // mark first, then strict UTF-8, then windows-1256 for the whole input.
    void decodesUtf8ElseWindows1256_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("text");
        QTest::newRow("no bytes") << QByteArray() << QString();
        QTest::newRow("only a byte-order mark") << bytes({0xEF, 0xBB, 0xBF}) << QString();
        QTest::newRow("byte-order mark dropped")
            << bytes({0xEF, 0xBB, 0xBF, '1', '\n'}) << QStringLiteral("1\n");
        QTest::newRow("second byte-order mark kept")
            << bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 'a'}) << QStringLiteral("\uFEFFa");
        // 0xEF announces a three-byte sequence, so two bytes are neither a mark nor UTF-8. Both
        // are then read as windows-1256, giving U+00EF and U+00BB.
        QTest::newRow("cut-off byte-order mark") << bytes({0xEF, 0xBB}) << QStringLiteral("\u00EF\u00BB");
        // The explicit length of 3 is needed, since QByteArray would otherwise end the text at the
        // NUL.
        QTest::newRow("NUL is text") << QByteArray("a\0b", 3)
                                     << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
        // Windows-1256 has only the Arabic yeh (0xED, U+064A) and kaf (0xDF, U+0643). Beside the
        // Persian gaf from 0x90 they are expected as U+06CC and U+06A9; the next row has the same
        // two bytes without a Persian letter and keeps the Arabic forms.
        QTest::newRow("persian windows-1256 normalised")
            << bytes({0x90, ' ', 0xED, 0xDF, ' ', 0xED}) << QStringLiteral("\u06AF \u06CC\u06A9 \u06CC");
        QTest::newRow("arabic windows-1256 unchanged")
            << bytes({0xED, 0xDF, ' ', 0xC7}) << QStringLiteral("\u064A\u0643 \u0627");
        // Peh is a Persian letter too, but text that arrives as valid UTF-8 keeps its code points
        // exactly.
        QTest::newRow("persian UTF-8 never normalised")
            << QStringLiteral("\u067E \u064A\u0643").toUtf8() << QStringLiteral("\u067E \u064A\u0643");
        // 0xD9 0x8A alone would be valid UTF-8 for U+064A. The final 0xE9 lacks its two
        // continuation bytes, so the fallback covers the earlier bytes as well and they become
        // U+0638 and U+0679.
        QTest::newRow("one stray byte makes it all windows-1256")
            << QByteArray("Hi \xD9\x8A\xE9") << QStringLiteral("Hi \u0638\u0679\u00E9");
        // The standard table gives U+00AC, U+06BE and U+06C1 for 0xAC, 0xAA and 0xC0; the decoder
        // is expected to differ here. 0xA1 is the ordinary Arabic comma, so two different bytes
        // yield U+060C.
        QTest::newRow("the three own readings")
            << bytes({0xAC, 0xAA, 0xC0, 0xA1}) << QStringLiteral("\u060C\u00AA\u00C0\u060C");
        // Saved as "Unicode" by Windows editors: decoded after the mark, never byte by byte.
        QTest::newRow("UTF-16 little-endian")
            << bytes({0xFF, 0xFE, 'a', 0, 0x2F, 0x06, '\n', 0}) << QStringLiteral("a\u062F\n");
        QTest::newRow("UTF-16 big-endian")
            << bytes({0xFE, 0xFF, 0, 'a', 0x06, 0xAF}) << QStringLiteral("a\u06AF");
        QTest::newRow("UTF-16 mark alone") << bytes({0xFF, 0xFE}) << QString();
    }
    void decodesUtf8ElseWindows1256() {
        QFETCH(QByteArray, input);
        QFETCH(QString, text);
        QCOMPARE(OpenSubtitlesService::decodeSubtitleBytesSmart(input), text);
    }

    // Valid rows sit on both sides of the points where the encoded length changes: 0xDF 0xBF is
    // 0x7FF, the last value in two bytes, and 0xE0 0xA0 0x80 is 0x800, the first in three. The
    // rejected rows sit just outside those limits.
    void strictUtf8AtItsEdges_data() {
        QTest::addColumn<QByteArray>("sequence");
        QTest::addColumn<int>("codePoint"); // -1: not UTF-8
        QTest::newRow("last one-byte") << bytes({0x7F}) << 0x7F;
        QTest::newRow("first two-byte") << bytes({0xC2, 0x80}) << 0x80;
        QTest::newRow("last two-byte") << bytes({0xDF, 0xBF}) << 0x7FF;
        QTest::newRow("first three-byte") << bytes({0xE0, 0xA0, 0x80}) << 0x800;
        QTest::newRow("before surrogates") << bytes({0xED, 0x9F, 0xBF}) << 0xD7FF;
        QTest::newRow("after surrogates") << bytes({0xEE, 0x80, 0x80}) << 0xE000;
        QTest::newRow("last three-byte") << bytes({0xEF, 0xBF, 0xBF}) << 0xFFFF;
        QTest::newRow("first four-byte") << bytes({0xF0, 0x90, 0x80, 0x80}) << 0x10000;
        QTest::newRow("emoji") << bytes({0xF0, 0x9F, 0x98, 0x80}) << 0x1F600;
        QTest::newRow("last code point") << bytes({0xF4, 0x8F, 0xBF, 0xBF}) << 0x10FFFF;
        QTest::newRow("stray continuation") << bytes({0x80}) << -1;
        QTest::newRow("stray last continuation") << bytes({0xBF}) << -1;
        QTest::newRow("overlong NUL") << bytes({0xC0, 0x80}) << -1;
        QTest::newRow("overlong two-byte") << bytes({0xC1, 0xBF}) << -1;
        // Would decode to 0x7FF, which fits in two bytes; UTF-8 allows just the shortest form.
        QTest::newRow("overlong three-byte") << bytes({0xE0, 0x9F, 0xBF}) << -1;
        QTest::newRow("overlong four-byte") << bytes({0xF0, 0x8F, 0xBF, 0xBF}) << -1;
        // Would decode to U+D800. Surrogates belong to UTF-16 and are not valid in UTF-8.
        QTest::newRow("first surrogate") << bytes({0xED, 0xA0, 0x80}) << -1;
        QTest::newRow("last surrogate") << bytes({0xED, 0xBF, 0xBF}) << -1;
        // Would decode to 0x110000, one past the last code point.
        QTest::newRow("above U+10FFFF") << bytes({0xF4, 0x90, 0x80, 0x80}) << -1;
        QTest::newRow("lead F5") << bytes({0xF5, 0x80, 0x80, 0x80}) << -1;
        QTest::newRow("five-byte form") << bytes({0xF8, 0x88, 0x80, 0x80, 0x80}) << -1;
        QTest::newRow("byte FE") << bytes({0xFE}) << -1;
        QTest::newRow("byte FF") << bytes({0xFF}) << -1;
        QTest::newRow("cut two-byte") << bytes({0xC2}) << -1;
        QTest::newRow("cut three-byte") << bytes({0xE2, 0x82}) << -1;
        QTest::newRow("cut four-byte") << bytes({0xF0, 0x9F, 0x98}) << -1;
        QTest::newRow("ASCII instead of continuation") << bytes({0xC2, 0x41}) << -1;
        QTest::newRow("bad middle byte") << bytes({0xE2, 0x28, 0xA1}) << -1;
    }
    void strictUtf8AtItsEdges() {
        QFETCH(QByteArray, sequence);
        QFETCH(int, codePoint);
        // The brackets keep the sequence away from the start, where 0xFE or 0xFF could take part
        // in a byte-order mark, and put a non-continuation byte after a cut-off sequence. They
        // also show that the neighbouring text survives.
        const QByteArray input = "<" + sequence + ">";
        const QString decoded = OpenSubtitlesService::decodeSubtitleBytesSmart(input);
        if (codePoint >= 0) {
            const char32_t expected = static_cast<char32_t>(codePoint);
            // fromUcs4 makes a surrogate pair above 0xFFFF, so U+1F600 is compared as the two
            // units D83D DE00.
            QCOMPARE(decoded, QStringLiteral("<") + QString::fromUcs4(&expected, 1) + QStringLiteral(">"));
        } else {
            // Rejection is seen through its effect: the result must equal the windows-1256 reading
            // of the same input, brackets included.
            QCOMPARE(decoded, OpenSubtitlesService::_decodeWindows1256(input));
            // Windows-1256 assigns a character to all 256 byte values, so the fallback has no
            // cause to produce U+FFFD.
            QVERIFY(!decoded.contains(QChar::ReplacementCharacter));
        }
    }

    // The table is checked against glibc's converter, except for the player's own three bytes.
    void windows1256MatchesThePlatformConverter() {
        // The target encoding comes first. Naming the byte order makes iconv leave out a
        // byte-order mark, so one character fills exactly the four bytes of a char32_t.
        const iconv_t converter = iconv_open("UTF-32LE", "CP1256");
        QVERIFY(converter != reinterpret_cast<iconv_t>(-1));
        for (int value = 0; value < 256; ++value) {
            // These three are covered by the row "the three own readings" instead.
            if (value == 0xAA || value == 0xAC || value == 0xC0)
                continue;
            char in = static_cast<char>(value);
            char32_t out = 0;
            // iconv advances both pointers and lowers both counts, so they are set up afresh for
            // each byte.
            char* inPointer = &in;
            char* outPointer = reinterpret_cast<char*>(&out);
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            QVERIFY(iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1));
            const QString decoded = OpenSubtitlesService::_decodeWindows1256(QByteArray(1, in));
            QVERIFY2(decoded.size() == 1 && decoded.at(0).unicode() == out,
                     qPrintable(QStringLiteral("byte %1: U+%2 instead of U+%3")
                                    .arg(value, 2, 16)
                                    .arg(decoded.isEmpty() ? 0 : decoded.at(0).unicode(), 4, 16)
                                    .arg(uint(out), 4, 16)));
        }
        iconv_close(converter);
    }

    // The identity part is a hash of the address: its query (which may hold a service's
    // key) never shows in a folder listing, and no part can leave the folder.
    void namesStayInsideTheFolder_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("langPart");
        QTest::newRow("address with a key") << "en"
                                            << "https://subs.example/dl/1.srt?apikey=SECRET"
                                            << "en";
        // Each of the five characters in "../.." turns into an underscore, dots included, hence
        // "_____".
        QTest::newRow("parent folders") << "../.."
                                        << "..\\..\\evil"
                                        << "_____";
        QTest::newRow("drive and separators") << "fa"
                                              << "C:/Windows/x"
                                              << "fa";
        QTest::newRow("non-ASCII letters") << "per" << QStringLiteral("\u0632\u06CC\u0631") << "per";
        // An empty language still leaves both separators, so the name starts with "sub__" before
        // the hash.
        QTest::newRow("empty parts") << ""
                                     << ""
                                     << "";
    }
    void namesStayInsideTheFolder() {
        QFETCH(QString, lang);
        QFETCH(QString, id);
        QFETCH(QString, langPart);
        const QString made =
            OpenSubtitlesService::subtitleFileName(OnlineSubtitleResult{.id = id, .lang = lang});
        // The language is escaped so that it is matched literally. The anchors and the fixed 32
        // lowercase hex digits leave no room for a piece of the address.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^sub_%1_[0-9a-f]{32}\\.srt$").arg(QRegularExpression::escape(langPart)))
                     .match(made)
                     .hasMatch(),
                 qPrintable(made));
        QVERIFY(!made.contains(QLatin1String("SECRET")) && !made.contains(QLatin1String("subs")));
        QCOMPARE(QFileInfo(QDir(folder()).filePath(made)).absolutePath(), folder());
        // The name must be repeatable: other tests here compute it beforehand and expect the
        // download to land on that very file.
        QCOMPARE(OpenSubtitlesService::subtitleFileName(OnlineSubtitleResult{.id = id, .lang = lang}), made);
    }

    // The shared temporary folder is open to every user: the subtitle folder and its files
    // are the viewer's alone, and a folder someone else put there first is not used.
    void folderAndFilesAreTheUsersOwn() {
        test::TestHttpServer& files = *_files;
        files.route("/a.srt", test::Reply{.body = "text"});
        // Earlier tests may have left the folder behind, or left it with tight permissions
        // already.
        QDir(folder()).removeRecursively();
        QVERIFY(QDir().mkpath(folder()));
        // Qt's permission flags use one hex digit each for owner, current user, group and others,
        // so 0x7777 grants everything to everyone and the mask 0x0077 below picks group and
        // others.
        QVERIFY(QFile::setPermissions(folder(), QFileDevice::Permissions(0x7777))); // as if world-writable
        const QString path = test::runSync(
            _service.downloadSubtitleToLocalFile({.id = QStringLiteral("a"),
                                                  .lang = QStringLiteral("en"),
                                                  .downloadUrl = files.url(QStringLiteral("/a.srt"))}));
        // A folder the user owns is kept despite its loose permissions; the checks that follow
        // show that they were tightened.
        QCOMPARE(QFileInfo(path).absolutePath(), folder());
        QCOMPARE(QFileInfo(folder()).permissions() & QFileDevice::Permissions(0x0077),
                 QFileDevice::Permissions());
        QCOMPARE(QFileInfo(path).permissions() & QFileDevice::Permissions(0x0077),
                 QFileDevice::Permissions());

        // A link planted under the folder's name is not followed.
        QTemporaryDir elsewhere;
        // The real folder has to go first, because a link cannot be created under a name already
        // taken.
        QDir(folder()).removeRecursively();
        QVERIFY(QFile::link(elsewhere.path(), folder()));
        const QString second = test::runSync(
            _service.downloadSubtitleToLocalFile({.id = QStringLiteral("b"),
                                                  .lang = QStringLiteral("en"),
                                                  .downloadUrl = files.url(QStringLiteral("/a.srt"))}));
        // The fallback folder adds the user's number to the name, for example
        // "kivo_subtitles-1000" for user 1000.
        QCOMPARE(QFileInfo(second).absolutePath(), folder() + QStringLiteral("-%1").arg(::getuid()));
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        // Removes the link itself, not its target. Left in place, it would send later downloads to
        // the fallback folder, and their comparisons with folder() would fail.
        QFile::remove(folder());
    }

    void writesTheDecodedTextAsUtf8_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("empty body") << QByteArray() << QByteArray();
        // The literal is split after the mark because a hex escape takes in all hex digits that
        // follow: "\xBF1" would be read as one oversized escape.
        QTest::newRow("byte-order mark removed") << QByteArray("\xEF\xBB\xBF"
                                                               "1\n00:00:01,000 --> 00:00:02,000\nHi\n")
                                                 << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHi\n");
        // Three bytes come in and six go out, as each of these letters takes two bytes in UTF-8.
        QTest::newRow("persian windows-1256")
            << bytes({0x90, 0xED, 0xDF}) << QStringLiteral("\u06AF\u06CC\u06A9").toUtf8();
    }
    void writesTheDecodedTextAsUtf8() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, stored);
        test::TestHttpServer& files = *_files;
        files.route("/dl/1.srt", test::Reply{.body = body, .contentType = "application/x-subrip"});
        const QString address = files.url(QStringLiteral("/dl/1.srt"));
        const OnlineSubtitleResult result{
            .id = QStringLiteral("id-1"), .lang = QStringLiteral("fa"), .downloadUrl = address};
        const QString path = QDir(folder()).filePath(OpenSubtitlesService::subtitleFileName(result));
        QDir().mkpath(folder());
        // 500 bytes exceed all the expected results, so overwriting without truncating would leave
        // a visible tail of x's.
        writeFile(path, QByteArray(500, 'x')); // an earlier, longer file of the same name

        QCOMPARE(test::runSync(_service.downloadSubtitleToLocalFile(result)), path);
        QCOMPARE(readAll(path), stored);
        // KIVO_VERSION must be a string literal, since it is joined to the text before it at
        // compile time.
        QCOMPARE(files.requests().at(0).userAgent, std::string("KivoPlayer v" KIVO_VERSION));
    }

    // Two addresses alike in their first 40 characters are two subtitles.
    void idsAlikeInTheirFirst40CharactersKeepTheirOwnFiles() {
        test::TestHttpServer& files = *_files;
        files.route("/a", test::Reply{.body = "first"});
        files.route("/b", test::Reply{.body = "second"});
        // The ids differ first at character 41, so a name built from a shortened id would give
        // both downloads the same path.
        const QString common = QString(40, QLatin1Char('k'));
        const auto first = test::runSync(
            _service.downloadSubtitleToLocalFile({.id = common + QStringLiteral("A"),
                                                  .lang = QStringLiteral("en"),
                                                  .downloadUrl = files.url(QStringLiteral("/a"))}));
        const auto second = test::runSync(
            _service.downloadSubtitleToLocalFile({.id = common + QStringLiteral("B"),
                                                  .lang = QStringLiteral("en"),
                                                  .downloadUrl = files.url(QStringLiteral("/b"))}));
        QVERIFY(second != first);
        // Read after both downloads have finished, so this also shows that the second did not
        // overwrite the first.
        QCOMPARE(readAll(first), QByteArray("first"));
        QCOMPARE(readAll(second), QByteArray("second"));
    }

    void failuresLeaveTheEarlierFile_data() {
        QTest::addColumn<QString>("route"); // "" for no download address
        QTest::addColumn<int>("status");
        // QtTest requires a value's type to match its column exactly, hence the qint64(1) casts in
        // the rows. Plain string literals are accepted for QString columns.
        QTest::addColumn<qint64>("bodySize");
        QTest::addColumn<QString>("message");
        QTest::newRow("no download address")
            << "" << 200 << qint64(1)
            << "Add your free OpenSubtitles API key in Settings to download this subtitle.";
        QTest::newRow("error status") << "/x" << 500 << qint64(1) << "the server answered 500";
        QTest::newRow("not found") << "/x" << 404 << qint64(1) << "the server answered 404";
        // One byte over the limit, the smallest body that has to be refused.
        QTest::newRow("larger than 20 MB")
            << "/x" << 200 << OpenSubtitlesService::maxSubtitleBytes + 1 << "larger than";
        QTest::newRow("local file address")
            << "file:///etc/hostname" << 200 << qint64(1) << "not a web address";
        QTest::newRow("nobody listening") << "dead" << 200 << qint64(1) << "could not be downloaded";
    }
    void failuresLeaveTheEarlierFile() {
        QFETCH(QString, route);
        QFETCH(int, status);
        QFETCH(qint64, bodySize);
        QFETCH(QString, message);
        // Refers to the pointer rather than the server, because the "dead" row destroys the server
        // partway through the test.
        std::unique_ptr<test::TestHttpServer>& files = _files;
        // Not a text type: the test server would gzip a text body, and Qt refuses to
        // inflate 20 MB of one letter as a compression bomb before the cap is reached.
        files->route("/x", test::Reply{.status = status,
                                       .body = QByteArray(bodySize, 'a'),
                                       .contentType = "application/octet-stream"});
        // Only routes starting with a slash are served locally. The empty and "file:" values go to
        // the service unchanged, and "dead" is replaced below.
        QString address = route.startsWith(QLatin1Char('/')) ? files->url(route) : route;
        if (route == QLatin1String("dead")) {
            // The address is taken while the server still runs; stopping it afterwards leaves a
            // well-formed address with no listener behind it.
            address = files->url(QStringLiteral("/x"));
            files.reset();
        }
        const OnlineSubtitleResult result{
            .id = QStringLiteral("same"), .lang = QStringLiteral("en"), .downloadUrl = address};
        const QString path = QDir(folder()).filePath(OpenSubtitlesService::subtitleFileName(result));
        QDir().mkpath(folder());
        writeFile(path, "earlier");

        try {
            test::runSync(_service.downloadSubtitleToLocalFile(result));
            // Reached only if no exception came out of runSync(). Exceptions of other types are
            // not caught here and also fail the test.
            QFAIL("the download should fail");
        } catch (const SubtitleDownloadError& error) {
            // Looks for a fragment, so the wording around it may change without breaking the row.
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
        // The old content must survive intact, neither emptied nor partly replaced, even when the
        // failure comes after data has started to arrive.
        QCOMPARE(readAll(path), QByteArray("earlier"));
        // These two addresses must be refused before any request is sent. The condition also keeps
        // the "dead" row from using the server pointer it has reset.
        if (route.isEmpty() || route.startsWith(QLatin1String("file:")))
            QCOMPARE(files->requests().size(), size_t(0));
    }

    // Plain files occupy both the usual folder name and the fallback with the user's number, so
    // neither folder can be created. The server has a normal answer ready, which leaves the folder
    // as the cause of the failure.
    void folderThatCannotBeMadeFails() {
        QTemporaryDir blocked;
        writeFile(blocked.filePath(QStringLiteral("kivo_subtitles")), "a file in the folder's place");
        writeFile(blocked.filePath(QStringLiteral("kivo_subtitles-%1").arg(::getuid())),
                  "and in the other's");
        qputenv("TMPDIR", blocked.path().toUtf8());
        test::TestHttpServer& files = *_files;
        files.route("/a", test::Reply{.body = "text"});
        QVERIFY_THROWS_EXCEPTION(
            SubtitleDownloadError,
            test::runSync(_service.downloadSubtitleToLocalFile(
                {.id = QStringLiteral("a"), .downloadUrl = files.url(QStringLiteral("/a"))})));
        // Points the service back at the shared folder before the blocked one is deleted at the
        // end of this scope.
        qputenv("TMPDIR", _temp.path().toUtf8());
    }
};

// Supplies a main() with a QCoreApplication, which gives the network code an event loop without
// needing a display. The .moc include below is required because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestSubtitleDownload)
#include "test_subtitle_download.moc"
