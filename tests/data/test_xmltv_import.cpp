/*
 * Builds XMLTV guides as byte strings and checks what the importer makes of them: which programmes
 * are kept, how dates are read and which input is refused. The helpers write documents with times
 * relative to the clock. Those bytes go into XmltvParser in pieces, or through IptvClientService
 * as a whole or from a local HTTP server. checkSampleGuide holds the one expected result that
 * several of these paths must reach. Tests that compare lanes parse the same bytes with the same
 * time, so that only the lanes and the size of the pieces differ.
 */
#include "data/iptv_client_service.h"
#include "data/xmltv_parser.h"
#include "support/run_sync.h"
#include "support/test_http_server.h"

#include <QtTest>
#include <zlib.h>

using namespace kivo;

namespace {

// Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own. The
// buffer is sized by deflateBound, which has to come after deflateInit2 because it depends on
// those settings; with that much room a single deflate call with Z_FINISH writes the whole stream.
QByteArray gzip(const QByteArray& plain) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(plain.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// An XMLTV time `secs` from now, in UTC.
QByteArray at(qint64 secs) {
    // The clock is read anew on each call, so two times in one document can lie a second apart.
    // Expectations built on them need margins wider than that.
    return QDateTime::currentDateTimeUtc()
               .addSecs(secs)
               .toString(QStringLiteral("yyyyMMddHHmmss"))
               .toLatin1() +
           " +0000";
}

// Both times are offsets in seconds from now. The channel and the inner text go in unescaped, so
// callers can pass markup, entities or CDATA and must keep the XML well formed themselves.
QByteArray programme(const QByteArray& channel, qint64 from, qint64 to, const QByteArray& inner) {
    return "<programme channel=\"" + channel + "\" start=\"" + at(from) + "\" stop=\"" + at(to) + "\">" +
           inner + "</programme>";
}

// A guide with two interleaved channels, a nested programme and the window's edges.
QByteArray sampleGuide() {
    // Channel "a" has five programmes and two are kept. The one from seven hours ago until in half
    // an hour is still running; the one that ended six hours and one minute ago, the one 73 hours
    // ahead and the one with a dashed start time are dropped. The later of the two kept comes
    // first here, so the result shows whether they were sorted. The programme with an empty
    // channel is dropped too.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv>"
           "<channel id=\"a\"><display-name>A</display-name></channel>" +
           programme("a", 3600, 7200,
                     "<title lang=\"en\">A later &amp; <b>bold</b></title><title>second</title>") +
           programme("b", -1800, 1800, "<desc>no title</desc>") +
           programme("a", -7 * 3600, 1800, "<title> \xC3\x84 now \xFF</title>") +
           programme("a", -6 * 3600 - 3600, -6 * 3600 - 60, "<title>ended too early</title>") +
           programme("a", 73 * 3600, 74 * 3600, "<title>too far ahead</title>") +
           "<programme channel=\"\" start=\"" + at(0) + "\" stop=\"" + at(60) +
           "\"><title>no channel</title></programme>"
           "<programme channel=\"a\" start=\"2024-03-01\" stop=\"" +
           at(60) +
           "\"><title>bad time</title></programme>"
           "<wrap><inner>" +
           programme("c", 0, 60, "<title><![CDATA[Deep]]></title>") +
           "</inner></wrap>"
           "</tv>\n";
}

// A failed QCOMPARE returns from this helper, not from the test that called it, so callers make it
// their last step.
void checkSampleGuide(const EpgGuide& guide) {
    QCOMPARE(guide.channelIds(), (QStringList{"a", "b", "c"}));
    const auto* a = guide.find("a");
    QCOMPARE(a->size(), 2);
    // Malformed UTF-8 becomes a replacement character; a character cut by a chunk's end is whole.
    QCOMPARE(a->at(0).title, QStringLiteral("\u00C4 now \uFFFD"));
    // The text inside the nested element belongs to the title, and of two titles the first is
    // used.
    QCOMPARE(a->at(1).title, QStringLiteral("A later & bold"));
    QVERIFY(a->at(0).start < a->at(1).start);
    // Times are written with a zero offset but handed out in local time.
    QCOMPARE(a->at(0).start.timeSpec(), Qt::LocalTime);
    // A programme without a title is kept under a fixed name.
    QCOMPARE(guide.find("b")->at(0).title, QStringLiteral("Program"));
    QCOMPARE(guide.find("c")->at(0).title, QStringLiteral("Deep"));
}

// Markup-like text where a careless cut would fall: in the document type declaration,
// comments, an instruction, CDATA and quoted attribute values; an entity that only the
// prologue defines; a self-closing child of the root.
QByteArray trickyGuide() {
    // The programme that uses the entity starts 600 seconds after the other one of channel "a", so
    // it is the second in that channel's list. Its title can be resolved only by a reader that
    // knows the document type declaration.
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE tv [ <!ENTITY show \"Show and Tell\"> <!ATTLIST tv note CDATA \"a>b\"> ]>\n"
           "<!-- before the root: <tv> -->\n"
           "<tv generator-info-name=\"x > y\">\n"
           "<!-- </programme><programme channel=\"fake\"> -->\n"
           "<?note </programme> ?>\n" +
           programme("a", 0, 600, "<title><![CDATA[</programme><x>]]></title>") + "\n" +
           "<programme channel=\"a\" start=\"" + at(600) + "\" stop=\"" + at(1200) +
           "\" note='a/>b'><title>&show;</title></programme>\n"
           "<channel id=\"x\"/>\n" +
           programme("b", 0, 600, "<title>Tail</title>") + "\n</tv>\n<!-- after the root -->\n";
}

// Five interleaved channels, with programmes that share a start within one channel.
QByteArray manyChannelsGuide() {
    // 80 slots in five channels make 400 programmes, from one hour ago to 19 hours ahead. The slot
    // number in the title tells programmes with equal starts apart, so a change in their order
    // makes two guides unequal.
    QByteArray body;
    for (int slot = 0; slot < 80; ++slot) {
        for (const char* channel : {"one", "two", "three", "four", "five"}) {
            // The integer division gives two neighbouring slots one start: slots 6 and 7 both
            // begin at 3 * 1800 - 3600 = 1800 seconds from now.
            const qint64 from = qint64(slot / 2) * 1800 - 3600;
            body += programme(channel, from, from + 1800,
                              "<title>" + QByteArray(channel) + " " + QByteArray::number(slot) +
                                  "</title><desc>Text &amp; more</desc>") +
                    "\n";
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n" + body + "</tv>\n";
}

// Taking the time as an argument lets a caller hold the window still across several parses. An
// XmltvError from feeding or finishing passes through to the caller.
EpgGuide parseWith(const QByteArray& document, const QDateTime& now, XmltvParser::Options options,
                   qsizetype chunk = 13) {
    XmltvParser parser(now, options);
    // The last piece is cut to what is left: 30 bytes in pieces of 13 go in as 13, 13 and 4. An
    // empty document feeds nothing and goes straight to finish.
    for (qsizetype i = 0; i < document.size(); i += chunk)
        parser.feed(document.constData() + i, std::min(chunk, document.size() - i));
    return parser.finish();
}
} // namespace

// QtTest runs the private slots; one whose name ends in _data is not a test itself but fills the
// rows over which the test of the same name is repeated.
class TestXmltvImport : public QObject {
    Q_OBJECT
private slots:
    void parsesDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc"); // empty: none
        // An offset is subtracted to reach UTC: 18:30 at +0100 is 17:30.
        QTest::newRow("offset") << "20240301183000 +0100"
                                << "2024-03-01T17:30:00Z";
        // Blanks around the text and a colon in the offset are accepted; 18:30 at -01:30 is 20:00
        // in UTC.
        QTest::newRow("negative offset with colon") << " 20240301183000   -01:30 "
                                                    << "2024-03-01T20:00:00Z";
        // Missing seconds count as zero and a missing offset as UTC.
        QTest::newRow("twelve digits") << "202403011830"
                                       << "2024-03-01T18:30:00Z";
        QTest::newRow("offset without blank is not seen") << "20240301183000+0100"
                                                          << "2024-03-01T18:30:00Z";
        // Out-of-range months and days are carried over, not refused: month 13 of 2024 is January
        // 2025, and day 0 of March is the last of February, the 29th in a leap year.
        QTest::newRow("month 13 rolls over") << "20241301000000"
                                             << "2025-01-01T00:00:00Z";
        QTest::newRow("day 0 rolls back") << "20240300120000"
                                          << "2024-02-29T12:00:00Z";
        QTest::newRow("unknown zone ignored") << "20240301183000 EST"
                                              << "2024-03-01T18:30:00Z";
        QTest::newRow("dashes") << "2024-03-01"
                                << "";
        QTest::newRow("letters") << "2024030118ab00"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void parsesDates() {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const auto parsed = IptvClientService::parseXmltvDate(text);
        // An empty expected text stands for "no value", so a refused date is checked here and the
        // block below is skipped.
        QCOMPARE(parsed.has_value(), !utc.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
            // Compared in UTC, so the result does not depend on the time zone of the machine.
            QCOMPARE(parsed->toUTC(), QDateTime::fromString(utc, Qt::ISODate));
        }
    }

    void keepsTheWindowAndSortsPerChannel() {
        checkSampleGuide(IptvClientService::parseXmltvBytes(sampleGuide()));
    }

    // However the bytes arrive. A blank line before the XML declaration (which servers
    // written in PHP often send, and which XML itself refuses) is dropped in every case:
    // it was dropped only when it came apart from the declaration.
    void chunkedPlainAndGzipGiveTheSameGuide_data() {
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("plain, 1 byte") << false << 1 << QByteArray();
        QTest::newRow("gzip, 1 byte") << true << 1 << QByteArray();
        QTest::newRow("gzip, 7 bytes") << true << 7 << QByteArray();
        // A piece size beyond any document used here, so the loop feeds everything in one call.
        QTest::newRow("gzip, whole") << true << (1 << 30) << QByteArray();
        // With pieces of one byte the blank line's two characters arrive in separate calls, and
        // with the largest size together with the declaration.
        for (const int chunk : {1, 2, 7, 1 << 30}) {
            for (const bool compressed : {false, true}) {
                QTest::addRow("blank line first, %s, %d bytes", compressed ? "gzip" : "plain", chunk)
                    << compressed << chunk << QByteArray("\r\n");
            }
        }
        QTest::newRow("byte-order mark first") << false << (1 << 30) << QByteArray("\xEF\xBB\xBF");
    }
    void chunkedPlainAndGzipGiveTheSameGuide() {
        QFETCH(bool, compressed);
        QFETCH(int, chunk);
        QFETCH(QByteArray, before);
        // The prefix is compressed along with the guide, so in the gzip rows it shows up only
        // after unpacking.
        const QByteArray bytes = compressed ? gzip(before + sampleGuide()) : before + sampleGuide();
        // Nothing tells the parser whether the bytes are compressed; it has to find that out from
        // what it is fed.
        XmltvParser parser;
        for (qsizetype i = 0; i < bytes.size(); i += chunk)
            parser.feed(bytes.constData() + i, std::min<qsizetype>(chunk, bytes.size() - i));
        checkSampleGuide(parser.finish());
    }

    // Several lanes reading blocks of a few bytes must build exactly the guide that one
    // parser builds, in the same order: cuts only ever fall between the root's children.
    void lanesGiveTheSameGuideAsOneParser_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("sample guide") << sampleGuide();
        QTest::newRow("markup-like text") << trickyGuide();
        QTest::newRow("many channels") << manyChannelsGuide();
        QTest::newRow("gzip") << gzip(manyChannelsGuide());
    }
    void lanesGiveTheSameGuideAsOneParser() {
        QFETCH(QByteArray, document);
        // One time for all parses. With a fresh one each time, a programme at the window's edge
        // could be kept in one parse and dropped in the next.
        const QDateTime now = QDateTime::currentDateTime();
        const EpgGuide expected = parseWith(document, now, {.lanes = 1});
        // Two empty guides would compare equal, so the reference must hold something first.
        QVERIFY(expected.programmeCount() > 0);
        for (int lanes : {2, 3}) {
            // Blocks of 1 and 9 bytes are shorter than a programme's opening tag, while 5000 bytes
            // hold dozens of programmes.
            for (qsizetype block : {1, 9, 200, 5000}) {
                const QString where = QStringLiteral("%1 lanes, blocks of %2 bytes").arg(lanes).arg(block);
                EpgGuide parsed;
                // Caught here so that the message names the combination of lanes and block size
                // that failed.
                try {
                    parsed = parseWith(document, now, {.blockBytes = block, .lanes = lanes});
                } catch (const XmltvError& error) {
                    QFAIL(qPrintable(where + ": " + error.description()));
                }
                if (!(parsed == expected))
                    QFAIL(qPrintable(QStringLiteral("%1: %2 of %3 programmes")
                                         .arg(where)
                                         .arg(parsed.programmeCount())
                                         .arg(expected.programmeCount())));
            }
        }
        // The comparisons above show only that the lanes agree with one parser; this pins what
        // that one parser makes of the entity.
        QCOMPARE(parseWith(trickyGuide(), now, {.lanes = 1}).find("a")->at(1).title,
                 QStringLiteral("Show and Tell"));
    }

    // Past a few megabytes without a root element the document is read in one lane; what
    // came before and after that moment must all be read.
    void longPrologueIsReadInOneLane() {
        const QByteArray guide = manyChannelsGuide();
        const qsizetype root = guide.indexOf("<tv>");
        // The comment of 4 MiB and 200 KiB goes between the XML declaration and the root. Fed in
        // pieces of 1 MiB, the root arrives in the fifth. A comment adds no programmes, so the
        // guide must equal that of the short document.
        const QByteArray document =
            guide.left(root) + "<!--" + QByteArray((4 << 20) + (200 << 10), 'x') + "-->\n" + guide.mid(root);
        const QDateTime now = QDateTime::currentDateTime();
        const EpgGuide expected = parseWith(guide, now, {.lanes = 1});
        QCOMPARE(parseWith(document, now, {.blockBytes = 4096, .lanes = 2}, 1 << 20), expected);
    }

    void lanesStillRejectBrokenGuides_data() {
        QTest::addColumn<QByteArray>("document");
        const QByteArray guide = manyChannelsGuide();
        // Everything but the root's closing tag, so that a fault can be added behind 400 good
        // programmes.
        const QByteArray body = guide.left(guide.lastIndexOf("</tv>"));
        QTest::newRow("mismatched tag late") << body + "<programme channel=\"a\"><title>x</programme></tv>";
        QTest::newRow("undefined entity late") << body + "<channel id=\"&nope;\"/></tv>";
        QTest::newRow("truncated") << guide.left(guide.size() * 2 / 3);
        QTest::newRow("a second root") << guide + "<tv></tv>";
        QTest::newRow("root never closed") << body;
        QTest::newRow("no root at all") << QByteArray(100000, 'x');
    }
    void lanesStillRejectBrokenGuides() {
        QFETCH(QByteArray, document);
        const QDateTime now = QDateTime::currentDateTime();
        // Gives the error's text, or an empty string when the document was accepted.
        const auto failureOf = [&](XmltvParser::Options options) {
            try {
                parseWith(document, now, options, 1000);
            } catch (const XmltvError& error) {
                return error.description();
            }
            return QString();
        };
        const QString alone = failureOf({.lanes = 1});
        const QString inLanes = failureOf({.blockBytes = 64, .lanes = 2});
        QVERIFY(!alone.isEmpty());
        QVERIFY(!inLanes.isEmpty());
        // A lane that has not read the whole document so far cannot say where in it the
        // fault is: no position rather than a wrong one.
        if (inLanes != alone)
            QVERIFY2(!inLanes.contains(QLatin1String("line")), qPrintable(inLanes));
    }

    void blankDocumentsGiveAnEmptyGuide_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("white space") << QByteArray(" \r\n\t ");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF\n");
        QTest::newRow("gzip of white space") << gzip("   \n");
        QTest::newRow("two bytes of gzip signature") << QByteArray("\x1f\x8b");
    }
    void blankDocumentsGiveAnEmptyGuide() {
        QFETCH(QByteArray, bytes);
        if (bytes == QByteArray("\x1f\x8b")) {
            // Too short to be gzip: parsed as text, which is not XML.
            QVERIFY_THROWS_EXCEPTION(XmltvError, IptvClientService::parseXmltvBytes(bytes));
            return;
        }
        QVERIFY(IptvClientService::parseXmltvBytes(bytes).isEmpty());
    }

    // Covers faults in the gzip layer and in the XML. Both must come out as the same exception
    // type.
    void brokenGuidesFail_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray compressed = gzip(sampleGuide());
        QTest::newRow("truncated gzip") << compressed.left(compressed.size() / 2);
        QByteArray corrupt = compressed;
        // The gzip header written by zlib here is ten bytes long, so these two lie in the
        // compressed data. XOR with a value other than zero is sure to change them.
        corrupt[20] = char(corrupt[20] ^ 0x55);
        corrupt[21] = char(corrupt[21] ^ 0x55);
        QTest::newRow("corrupt gzip") << corrupt;
        QTest::newRow("malformed XML") << QByteArray("<tv><programme></tv>");
        // The two calls may read different clock times, but the times have a fixed width, so the
        // length is the same.
        QTest::newRow("truncated XML") << sampleGuide().left(sampleGuide().size() / 2);
        QTest::newRow("garbage") << QByteArray(100000, '\x07');
        QTest::newRow("two roots") << QByteArray("<tv></tv><tv></tv>");
    }
    void brokenGuidesFail() {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(XmltvError, IptvClientService::parseXmltvBytes(bytes));
    }

    void fetchesOverHttp_data() {
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("plain") << false << QByteArray("text/xml");
        QTest::newRow("gzip without content-encoding") << true << QByteArray("application/octet-stream");
        QTest::newRow("gzip as x-gzip") << true << QByteArray("application/x-gzip");
    }
    void fetchesOverHttp() {
        QFETCH(bool, compressed);
        QFETCH(QByteArray, contentType);
        // Large enough to arrive in several chunks.
        QByteArray guide = sampleGuide();
        QByteArray filler;
        // These ended 29 hours ago and fall outside the window. They add about 2.2 megabytes to
        // the plain document but nothing to the guide, so the usual check still applies.
        for (int i = 0; i < 20000; ++i)
            filler += programme("old", -30 * 3600, -29 * 3600, "<title>old</title>");
        // The closing tag occurs once in the sample, so the filler goes in once, as the root's
        // last children.
        guide.replace("</tv>", filler + "</tv>");
        test::TestHttpServer server;
        server.route("/xmltv.php",
                     test::Reply{.body = compressed ? gzip(guide) : guide, .contentType = contentType});
        IptvClientService service;
        checkSampleGuide(
            test::runSync(service.fetchAndParseXmltv(server.url("/xmltv.php?username=u&password=p"))));
    }

    // A bad status is reported as a failed transfer; a good status with an unusable body is a
    // parse failure.
    void fetchFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("transfer"); // else a parse failure
        QTest::newRow("not found") << 404 << QByteArray("<html>nope</html>") << true;
        QTest::newRow("not xml") << 200 << QByteArray("{\"user_info\":{}}") << false;
        QTest::newRow("truncated gzip") << 200 << gzip(sampleGuide()).left(100) << false;
    }
    void fetchFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, transfer);
        test::TestHttpServer server;
        server.route("/g", test::Reply{.status = status, .body = body, .contentType = "text/xml"});
        IptvClientService service;
        if (transfer)
            QVERIFY_THROWS_EXCEPTION(TransferError,
                                     test::runSync(service.fetchAndParseXmltv(server.url("/g"))));
        else
            QVERIFY_THROWS_EXCEPTION(XmltvError, test::runSync(service.fetchAndParseXmltv(server.url("/g"))));
    }

    // An empty body is a guide without programmes and not an error, just as empty bytes are when
    // parsed directly.
    void emptyBodyGivesAnEmptyGuide() {
        test::TestHttpServer server;
        server.route("/g", test::Reply{.body = QByteArray(), .contentType = "text/xml"});
        IptvClientService service;
        QVERIFY(test::runSync(service.fetchAndParseXmltv(server.url("/g"))).isEmpty());
    }
};

// Sets up a core application without a GUI. The moc output is included below because the class
// with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestXmltvImport)
#include "test_xmltv_import.moc"
