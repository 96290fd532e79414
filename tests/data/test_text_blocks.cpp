#include "data/text_blocks.h"

#include <QtTest>
#include <memory>
#include <optional>

using namespace kivo;

class TestTextBlocks : public QObject {
    Q_OBJECT
private slots:
    void utf8AsQtDecodesIt_data();
    void utf8AsQtDecodesIt();
    void aCharacterAtEveryPlace();
    void latin1AndJoinedTexts();
    void textsAreValues();
    void aGrownCopyTakesLittleRoom();
    void aBlockOutlivesItsMakerWhileATextUsesIt();
};

namespace {

// Every text ends in the 0 QString promises.
void checkEnd(const QString& text) {
    QCOMPARE(text.utf16()[text.size()], char16_t(0));
}

} // namespace

void TestTextBlocks::utf8AsQtDecodesIt_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray ascii40 = "http://line.provider.example/movie/user/";
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ASCII of every length up to 40") << ascii40;
    QTest::newRow("two-, three- and four-byte characters")
        << QByteArray("caf\xc3\xa9 \xd8\xb4\xd8\xa8\xda\xa9\xd9\x87 \xe2\x82\xac \xf0\x9f\x98\x80 end");
    QTest::newRow("long ASCII runs around a character") << ascii40 + "\xd9\x81" + ascii40;
    QTest::newRow("a byte-order mark that opens the text") << QByteArray("\xef\xbb\xbfname");
    QTest::newRow("a byte-order mark inside") << QByteArray("na\xef\xbb\xbfme");
    QTest::newRow("a stray continuation byte") << QByteArray("ab\x80"
                                                             "cd");
    QTest::newRow("a cut sequence at the end") << QByteArray("abc\xe2\x82");
    QTest::newRow("a cut sequence inside") << QByteArray("a\xe2\x82z");
    QTest::newRow("an overlong form") << QByteArray("a\xc0\xaf"
                                                    "b");
    QTest::newRow("an encoded surrogate") << QByteArray("a\xed\xa0\x80"
                                                        "b");
    QTest::newRow("past U+10FFFF") << QByteArray("a\xf4\x90\x80\x80"
                                                 "b");
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("Ni\xf1o Espa\xf1"
                                                      "a");
    QTest::newRow("a NUL inside") << QByteArray("a\0b", 3);
}

void TestTextBlocks::utf8AsQtDecodesIt() {
    QFETCH(QByteArray, bytes);
    TextBlocks texts;
    // Every prefix, so that runs end at every place.
    for (qsizetype length = 0; length <= bytes.size(); ++length) {
        const QString made = texts.fromUtf8(bytes.constData(), length);
        QCOMPARE(made, QString::fromUtf8(bytes.constData(), length));
        QCOMPARE(made.isNull(), QString::fromUtf8(bytes.constData(), length).isNull());
        if (!made.isNull())
            checkEnd(made);
    }
}

void TestTextBlocks::aCharacterAtEveryPlace() {
    // ASCII is widened 16 bytes at a time: each kind of character, and a malformed byte,
    // at every place of a text longer than two such runs.
    const QByteArray ascii = "http://line.provider.example/movie/user/pass/";
    const QByteArray others[] = {"\xc3\xa9",         "\xd8\xb4", "\xe2\x82\xac",
                                 "\xf0\x9f\x98\x80", "\xff",     "\xe2\x82"};
    TextBlocks texts;
    for (qsizetype at = 0; at <= ascii.size(); ++at) {
        for (const QByteArray& other : others) {
            const QByteArray bytes = ascii.left(at) + other + ascii.mid(at);
            const QString made = texts.fromUtf8(bytes.constData(), bytes.size());
            QCOMPARE(made, QString::fromUtf8(bytes));
            checkEnd(made);
        }
    }
}

void TestTextBlocks::latin1AndJoinedTexts() {
    TextBlocks texts;
    QByteArray bytes;
    for (int i = 0; i < 40; ++i)
        bytes.append(char(i % 2 ? 'a' + i : 0xA0 + i));
    for (qsizetype length = 0; length <= bytes.size(); ++length) {
        const QString made = texts.fromLatin1(bytes.constData(), length);
        QCOMPARE(made, QString::fromLatin1(bytes.constData(), length));
        checkEnd(made);
    }
    const QString joined = texts.joined({u"http://host", u"/movie/", u"", QStringView(u"ü"), u".mkv"});
    QCOMPARE(joined, QStringLiteral("http://host/movie/ü.mkv"));
    checkEnd(joined);
    QCOMPARE(texts.joined({u"", u""}), QString::fromLatin1(""));
}

void TestTextBlocks::textsAreValues() {
    TextBlocks texts;
    QString first = texts.fromLatin1("first", 5);
    QString second = texts.fromLatin1("second", 6);
    const QString third = texts.fromUtf8("third", 5);
    // A text longer than a block gets a block of its own.
    const QByteArray huge(TextBlocks::blockUnits + 10, 'h');
    const QString big = texts.fromLatin1(huge.constData(), huge.size());
    const QString after = texts.fromLatin1("after", 5);

    first.append(QStringLiteral("-grown"));
    second[0] = u'S';
    second.chop(2);
    QString copy = third;
    copy.replace(0, 1, QStringLiteral("T"));

    QCOMPARE(first, QStringLiteral("first-grown"));
    QCOMPARE(second, QStringLiteral("Seco"));
    QCOMPARE(third, QStringLiteral("third"));
    QCOMPARE(copy, QStringLiteral("Third"));
    QCOMPARE(big, QString::fromLatin1(huge));
    QCOMPARE(after, QStringLiteral("after"));
    for (const QString& text : {first, second, third, copy, big, after})
        checkEnd(text);
}

void TestTextBlocks::aGrownCopyTakesLittleRoom() {
    // Qt gives a copy of a text that grows at its end (`+`, append()) the room the text had
    // before it in its block. With blocks of 128 KiB, a name grown by a letter took up to
    // 128 KiB; it must stay within one small block.
    TextBlocks texts;
    QList<QString> made;
    for (qsizetype i = 0; i < 3 * TextBlocks::blockUnits / 8; ++i)
        made.append(texts.fromLatin1("name-123", 8));
    for (const QString& text : std::as_const(made)) {
        const QString grown = text + QLatin1Char('!');
        QCOMPARE(grown, QStringLiteral("name-123!"));
        QVERIFY2(grown.capacity() <= 8 * 1024, qPrintable(QString::number(grown.capacity())));
    }
}

void TestTextBlocks::aBlockOutlivesItsMakerWhileATextUsesIt() {
    // Under the address sanitizer this also shows that each block is freed exactly once
    // and never read after: with its maker first, with its texts first, or with none
    // handed out.
    std::optional<QString> kept;
    {
        auto texts = std::make_unique<TextBlocks>();
        QString dropped = texts->fromLatin1("dropped", 7);
        kept = texts->fromLatin1("kept", 4);
        dropped = QString();
        texts.reset();
    }
    // Its block's only user now: it may grow in place, over the dead texts beside it.
    kept->append(QStringLiteral(" and grown"));
    QCOMPARE(*kept, QStringLiteral("kept and grown"));
    checkEnd(*kept);
    kept.reset();
    {
        TextBlocks texts;
        const QString gone = texts.fromLatin1("gone first", 10);
    }
    { TextBlocks unused; }
}

QTEST_GUILESS_MAIN(TestTextBlocks)
#include "test_text_blocks.moc"
