/*
 * Tests a reader that walks a JSON list of objects and hands out the values of chosen keys as
 * text, one row per object. The same bytes are also decoded in full through decodeJson, and both
 * results are brought to the same row form so that they can be compared directly. Further tests
 * cover broken input, text cut at awkward places, the key order of an inner object, and a reading
 * that stops partway for a second reader to finish.
 */
#include "data/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Declared before any raw string literal, which moc cannot read past.
class TestJsonReader : public QObject {
    Q_OBJECT
private slots:
    void agreesWithQJsonDocument_data();
    void agreesWithQJsonDocument();
    void loneSurrogateKeptAsQJsonDocumentKeepsIt();
    void malformedUtf8IsReplacedNotFatal();
    void stringsOfEveryLengthWithEveryStopPlace();
    void integersKeepTheirText();
    void shapes_data();
    void shapes();
    void keyOrderOfAnInnerObject();
    void aReadingStopsOnlyBetweenElements();
};

using namespace kivo;

namespace {

using Row = QList<JsonText>;

// Copies the fields of each callback into a row of its own, a first and b second as the keys were
// given, so the rows can be compared after the reading has ended. Rows gathered before a failure
// are returned along with the result.
std::pair<JsonListReader::Result, QList<Row>> readAB(const QByteArray& bytes) {
    QList<Row> rows;
    JsonListReader reader({"a", "b"});
    const auto result = reader.read(
        bytes, [&](JsonListReader::Fields fields) { rows.append(Row(fields.begin(), fields.end())); });
    return {result, rows};
}

// What the same fields are when the document goes through QJsonDocument.
QList<Row> referenceAB(const QByteArray& bytes) {
    QList<Row> rows;
    for (const QJsonValue& element : decodeJson(bytes).toArray()) {
        // The streaming reader gives no row for an element that is not an object, so the reference
        // must leave it out too or the rows would not line up.
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        // An absent key yields an undefined value, which is expected to turn into none just as
        // null does.
        rows.append(Row{jsonText(object.value(QLatin1StringView("a"))),
                        jsonText(object.value(QLatin1StringView("b")))});
    }
    return rows;
}

} // namespace

// The streaming reader must give exactly what a full decode gives.
void TestJsonReader::agreesWithQJsonDocument_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QList<Row>>("expected");
    // Builds a JsonText that holds a text, as opposed to none, which holds nothing; an empty
    // string and a missing value are different results.
    const auto s = [](const char* text) { return JsonText(QString::fromUtf8(text)); };
    const JsonText none;
    QTest::newRow("strings and numbers mixed") << QByteArray(R"([{"a":"7","b":7},{"a":-12,"b":"x"}])")
                                               << QList<Row>{{s("7"), s("7")}, {s("-12"), s("x")}};
    // Integers past 64 bits are ids whose digits must survive; written with an exponent,
    // a number is a number.
    QTest::newRow("doubles, exponents, big integers")
        << QByteArray(
               R"([{"a":7.2,"b":7.0},{"a":1e21,"b":9007199254740993},{"a":12345678901234567890,"b":-0.5}])")
        << QList<Row>{{s("7.2"), s("7")},
                      {s("1e+21"), s("9007199254740993")},
                      {s("12345678901234567890"), s("-0.5")}};
    // Beyond the range of a double a number keeps what was written, in the full decode
    // too (QJsonDocument alone refuses the whole document).
    QTest::newRow("doubles out of range")
        << QByteArray(R"([{"a":5E99999999999999999999,"b":-2.5e-400},{"a":"x","b":1e308}])")
        << QList<Row>{{s("5E99999999999999999999"), s("-2.5e-400")}, {s("x"), s("1e+308")}};
    // Whole numbers keep their digits however long they are, but the one with a fraction goes
    // through a double and comes out as 1e+20. The long digits after an escaped quote are part of
    // a string and must not be taken for a number.
    QTest::newRow("integers of a hundred bits")
        << QByteArray(R"([{"a":100000000000000000000000000001,"b":-9223372036854775809},)"
                      R"({"a":"1\"99999999999999999999","b":99999999999999999999.5}])")
        << QList<Row>{{s("100000000000000000000000000001"), s("-9223372036854775809")},
                      {s("1\"99999999999999999999"), s("1e+20")}};
    QTest::newRow("null and absent are none, booleans are words")
        << QByteArray(R"([{"a":null,"b":true},{"b":false},{}])")
        << QList<Row>{{none, s("true")}, {none, s("false")}, {none, none}};
    QTest::newRow("escapes") << QByteArray(
                                    R"([{"a":"http:\/\/x\/p?q=\"1\"\\\n\t\r\b\f","b":"\u00e9\u0041"}])")
                             << QList<Row>{{s("http://x/p?q=\"1\"\\\n\t\r\b\f"), s("éA")}};
    // The escaped pair has to be joined into one character: d83d gives 3d and de00 gives 200, so
    // 10000 + 3d * 400 + 200 = 1f600, all in hexadecimal.
    QTest::newRow("surrogate pair and raw UTF-8")
        << QByteArray("[{\"a\":\"\\ud83d\\ude00\",\"b\":\"\xd8\xb4\xd8\xa8 \xf0\x9f\x98\x80\"}]")
        << QList<Row>{{s("😀"), s("شب 😀")}};
    // The inner "a" and "b" belong to nested objects and must not reach the row. The "]" within a
    // string must not close the list it stands in.
    QTest::newRow("nested values of other keys skipped")
        << QByteArray(R"([{"x":{"a":"no","y":[1,[2,{"b":3}],"]"]},"a":"yes","z":[],"w":{}}])")
        << QList<Row>{{s("yes"), none}};
    // The inner list is passed over as a whole, so the object inside it gives no row although it
    // has the key a.
    QTest::newRow("elements that are not objects skipped")
        << QByteArray(R"([null,"corrupt",5,[{"a":1}],{"a":"kept"},true])") << QList<Row>{{s("kept"), none}};
    // A later null also wins: it wipes the 1 already read for b and leaves none.
    QTest::newRow("a later duplicate key wins")
        << QByteArray(R"([{"a":"first","a":"second","b":1,"b":null}])") << QList<Row>{{s("second"), none}};
    QTest::newRow("escaped key") << QByteArray(R"([{"\u0061":"by escape"}])")
                                 << QList<Row>{{s("by escape"), none}};
    QTest::newRow("white space everywhere")
        << QByteArray(" \r\n[ { \"a\" : 1 , \"b\" : \"2\" } ]\n ") << QList<Row>{{s("1"), s("2")}};
    QTest::newRow("empty list") << QByteArray("[]") << QList<Row>{};
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[{\"a\":1}]") << QList<Row>{{s("1"), none}};
}

void TestJsonReader::agreesWithQJsonDocument() {
    QFETCH(QByteArray, document);
    QFETCH(QList<Row>, expected);
    const auto [result, rows] = readAB(document);
    // The rows are held against a hand-written expectation as well as the full decode, since
    // agreement between the two readers alone would hide a mistake they share.
    QCOMPARE(result, JsonListReader::Result::list);
    QCOMPARE(rows, expected);
    QCOMPARE(referenceAB(document), expected);
}

void TestJsonReader::loneSurrogateKeptAsQJsonDocumentKeepsIt() {
    const QByteArray document(R"([{"a":"\ud800x"}])");
    const auto [result, rows] = readAB(document);
    QCOMPARE(result, JsonListReader::Result::list);
    QCOMPARE(rows.value(0).value(0), referenceAB(document).value(0).value(0));
    // Two UTF-16 units: the lone surrogate itself, followed by the x.
    QCOMPARE(rows.value(0).value(0)->size(), 2);
}

void TestJsonReader::malformedUtf8IsReplacedNotFatal() {
    // The byte e9 announces a longer UTF-8 sequence, but the closing quote follows it; the quote
    // must still end the string and not be swallowed. In the second text an escape comes before
    // the bad byte, so replacing has to work after unescaping has begun.
    const auto [result, rows] = readAB(QByteArray("[{\"a\":\"caf\xe9\"},{\"a\":\"x\\/\xff\"}]"));
    QCOMPARE(result, JsonListReader::Result::list);
    QCOMPARE(rows.value(0).value(0), JsonText(QStringLiteral("caf\uFFFD")));
    QCOMPARE(rows.value(1).value(0), JsonText(QStringLiteral("x/\uFFFD")));
    // The full decoder used for small answers is as forgiving.
    QCOMPARE(decodeJson(QByteArray("[\"caf\xe9\"]")).toArray().at(0).toString(), QStringLiteral("caf\uFFFD"));
}

void TestJsonReader::stringsOfEveryLengthWithEveryStopPlace() {
    // Strings are scanned 16 bytes at a time where the machine can: an escape, a
    // non-ASCII character or a malformed byte at every place of every length around
    // that size, and the document's end right after the string.
    const QByteArray stops[] = {"\\\"", "\\/", "\xc3\xa9", "\xd8\xb4\xd8\xa8", "\xf0\x9f\x98\x80", "\xff"};
    // Forty characters cover two blocks of 16 and a remainder of 8, so each stop falls at the
    // start, in the middle and at the end of a block as well as in the tail.
    for (int length = 0; length <= 40; ++length) {
        for (int at = 0; at <= length; ++at) {
            for (const QByteArray& stop : stops) {
                QByteArray value(length, 'x');
                // The letters run through the alphabet so that a block copied twice, left out or
                // shifted changes the text; a run of equal letters would hide that.
                for (int i = 0; i < length; ++i)
                    value[i] = char('a' + i % 26);
                value.insert(at, stop);
                // The second form has another key in front, which starts the string six bytes
                // later and so moves it against the block borders.
                for (const QByteArray& document :
                     {"[{\"a\":\"" + value + "\"}]", "[{\"b\":1,\"a\":\"" + value + "\"}]"}) {
                    const auto [result, rows] = readAB(document);
                    QCOMPARE(result, JsonListReader::Result::list);
                    QCOMPARE(rows, referenceAB(document));
                }
                // Here the document ends inside the string, with no closing quote. The reader has
                // to notice the end of the bytes and report the break, whatever stop came just
                // before it.
                const QByteArray cut = "[{\"a\":\"" + value;
                QCOMPARE(readAB(cut).first, JsonListReader::Result::malformed);
            }
        }
    }
}

void TestJsonReader::integersKeepTheirText() {
    // Integers are taken as written where that is their decimal text.
    const auto [result, rows] =
        readAB(R"([{"a":0,"b":-0},{"a":-9223372036854775808,"b":9223372036854775807},)"
               R"({"a":9223372036854775808,"b":-1}])");
    QCOMPARE(result, JsonListReader::Result::list);
    // The expected text for -0 is taken from jsonNumberText, so the reader is held to the shared
    // number rule and not to the digits as written. The other values sit at the edges of a signed
    // 64-bit integer; 9223372036854775808 is one above the largest.
    const QList<Row> expected{{QStringLiteral("0"), jsonNumberText("-0")},
                              {QStringLiteral("-9223372036854775808"), QStringLiteral("9223372036854775807")},
                              {QStringLiteral("9223372036854775808"), QStringLiteral("-1")}};
    QCOMPARE(rows, expected);
}

// The two failures differ in how far the reading got. A body that does not begin with a list is
// notList, even when it is valid JSON or empty; once the list has been opened, anything that
// breaks it is malformed, including bytes left over after its end.
void TestJsonReader::shapes_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<JsonListReader::Result>("result");
    using R = JsonListReader::Result;
    QTest::newRow("object") << QByteArray(R"({"a":1})") << R::notList;
    QTest::newRow("empty body") << QByteArray() << R::notList;
    QTest::newRow("html") << QByteArray("<html>error</html>") << R::notList;
    QTest::newRow("truncated") << QByteArray(R"([{"a":1},{"a":)") << R::malformed;
    QTest::newRow("unclosed string") << QByteArray(R"([{"a":"abc}])") << R::malformed;
    QTest::newRow("trailing comma") << QByteArray(R"([{"a":1},])") << R::malformed;
    QTest::newRow("missing colon") << QByteArray(R"([{"a" 1}])") << R::malformed;
    QTest::newRow("bad escape") << QByteArray(R"([{"a":"\x"}])") << R::malformed;
    QTest::newRow("short unicode escape") << QByteArray(R"([{"a":"\u12"}])") << R::malformed;
    QTest::newRow("leading zero") << QByteArray(R"([{"a":01}])") << R::malformed;
    QTest::newRow("bare fraction") << QByteArray(R"([{"a":1.}])") << R::malformed;
    QTest::newRow("bad word") << QByteArray(R"([{"a":nul}])") << R::malformed;
    QTest::newRow("garbage after the list") << QByteArray(R"([{"a":1}] x)") << R::malformed;
    // Values of keys nobody asked for are still checked while being skipped: this list is closed
    // by a brace.
    QTest::newRow("broken value of a skipped key") << QByteArray(R"([{"z":[1,2}])") << R::malformed;
    // A hundred thousand open brackets must end in an ordinary result, not in a stack overflow.
    QTest::newRow("nesting too deep") << QByteArray("[{\"z\":" + QByteArray(100000, '[')) << R::malformed;
}

void TestJsonReader::shapes() {
    QFETCH(QByteArray, document);
    QFETCH(JsonListReader::Result, result);
    // The rows gathered before the break are not looked at, just the result.
    QCOMPARE(readAB(document).first, result);
}

void TestJsonReader::keyOrderOfAnInnerObject() {
    const QByteArray body(R"({"seasons":[],"episodes":{"2":[1],"10":[],"1":{"x":1},"2":[3]},"info":{}})");
    // Keys come in the order written, neither sorted as text nor as numbers. The repeated "2" is
    // listed once, at its first place.
    QCOMPARE(jsonObjectKeyOrder(body, "episodes"), std::optional<QStringList>({"2", "10", "1"}));
    QCOMPARE(jsonObjectKeyOrder(body, "info"), std::optional<QStringList>(QStringList()));
    // An empty object has an empty order, while a value that is not an object has none at all. The
    // next check leaves the outer object unclosed, which also gives none although the inner one is
    // complete.
    QCOMPARE(jsonObjectKeyOrder(body, "seasons"), std::nullopt);
    QCOMPARE(jsonObjectKeyOrder(QByteArray(R"({"episodes":{"1":[]})"), "episodes"), std::nullopt);
}

// Only read() can tell a place between two elements from the same bytes inside a text or
// a nested list: it stops exactly at an element's start, and reads on past anything else.
// Where it stopped, a second reader reads the rest, and the two give the whole.
void TestJsonReader::aReadingStopsOnlyBetweenElements() {
    const QByteArray document = R"([{"a":"x},{y","b":1}, {"a":2,"z":[{"q":1},{"q":2}]} ,)"
                                "\n"
                                R"( {"a":3} , 7,{"b":"4"}, [{"a":5}],{"a":"\"},{\""}])";
    const auto [wholeResult, wholeRows] = readAB(document);
    QCOMPARE(wholeResult, JsonListReader::Result::list);
    // The document has seven elements; the number 7 and the inner list [{"a":5}] give no row,
    // which leaves five.
    QCOMPARE(wholeRows.size(), 5);

    // The first place that looks like a start is inside the first text.
    const char* looksLikeAStart = JsonListReader::likelyElementStart(document, 0);
    // The search goes by the look of the bytes, so it takes the brace after the comma in "x},{y"
    // for a start. It also passes over the first element, which follows the opening bracket and no
    // comma.
    QCOMPARE(looksLikeAStart - document.constData(), document.indexOf("{y"));

    int stops = 0;
    // Tries each byte as a stopping place, and the end of the document as well.
    for (qsizetype at = 0; at <= document.size(); ++at) {
        const char* stopAt = document.constData() + at;
        QList<Row> rows;
        JsonListReader reader({"a", "b"});
        // Makes a callback that appends to the given list. The list is held by reference, so it
        // has to outlive the reading.
        const auto collect = [](QList<Row>& into) {
            return [&into](JsonListReader::Fields fields) { into.append(Row(fields.begin(), fields.end())); };
        };
        const auto result = reader.read(document, collect(rows), stopAt);
        // A place that is not an element's start must leave no trace: the reading runs to the end
        // with the usual result and all the rows.
        if (result != JsonListReader::Result::stopped) {
            QCOMPARE(result, wholeResult);
            QCOMPARE(rows, wholeRows);
            continue;
        }
        ++stops;
        QList<Row> rest;
        JsonListReader later({"a", "b"});
        // A fresh reader gets the whole document and the place to begin, with nothing carried over
        // from the first one. It must accept the closing bracket without having seen the opening
        // one.
        QCOMPARE(later.readFrom(document, stopAt, collect(rest)), JsonListReader::Result::list);
        // The element at the stop is read once, by the second reader. Stopping at {"a":3}, for
        // example, gives two rows before and three after.
        QCOMPARE(rows + rest, wholeRows);
    }
    QCOMPARE(stops, 7); // every element's start, and nowhere else

    // Reading on from an element's start finds a break after it.
    const QByteArray broken = R"([{"a":1},{"a":2},{"a":)";
    JsonListReader later({"a", "b"});
    QCOMPARE(later.readFrom(broken, broken.constData() + broken.indexOf("{\"a\":2"),
                            [](JsonListReader::Fields) {}),
             JsonListReader::Result::malformed);
}

QTEST_GUILESS_MAIN(TestJsonReader)
#include "test_json_reader.moc"
