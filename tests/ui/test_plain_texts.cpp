// Every text element of every screen shows its text as plain text. Qt's default for a
// Text is to guess: a provider's channel called "<b>A</b><img src=…>" would be drawn
// bold and make the player fetch the picture's address. Names, titles, descriptions and
// messages all pass through the same elements, so the rule holds for each one of them,
// also for those that show only the program's own words today.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// Declared before any raw string literal, which moc cannot read past.
class TestPlainTexts : public QObject {
    Q_OBJECT

private slots:
    void theCheckFindsWhatItIsFor_data();
    void theCheckFindsWhatItIsFor();
    void everyTextOfTheProductIsPlain();
};

namespace {

// The QML text with comments and string literals blanked out (kept the same length, so
// places still match the file), so that braces and words inside them count for nothing.
QString withoutCommentsAndStrings(const QString& source) {
    QString out = source;
    const qsizetype n = source.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < n ? source.at(i + 1) : QChar();
        if (c == '/' && next == '/') {
            while (i < n && source.at(i) != '\n')
                out[i++] = ' ';
        } else if (c == '/' && next == '*') {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            for (; i < stop; ++i)
                if (source.at(i) != '\n')
                    out[i] = ' ';
        } else if (c == '"' || c == '\'' || c == '`') {
            out[i++] = ' ';
            while (i < n && source.at(i) != c) {
                if (source.at(i) == '\\' && i + 1 < n)
                    out[i++] = ' ';
                out[i++] = ' ';
            }
            if (i < n)
                out[i++] = ' ';
        } else {
            ++i;
        }
    }
    return out;
}

// The text of the object whose "{" is at `open`, with its nested objects blanked: only
// its own properties remain.
QString ownProperties(const QString& code, qsizetype open) {
    QString own;
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            break;
        own.append(depth == 1 ? c : QChar(' '));
    }
    return own;
}

struct Missing {
    QString file;
    int line;
};

// Text elements (and the kinds built on them) that do not declare a plain text format.
QList<Missing> textsWithoutPlainFormat(const QString& file, const QString& source) {
    static const QRegularExpression element(
        QString::fromLatin1(R"((?<![\w.])(Text|TextEdit|Label|TextArea)\s*\{)"));
    static const QRegularExpression plain(
        QString::fromLatin1(R"(\btextFormat\s*:\s*(Text|TextEdit)\.PlainText\b)"));
    const QString code = withoutCommentsAndStrings(source);
    QList<Missing> missing;
    for (auto it = element.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype open = match.capturedEnd() - 1;
        if (!plain.match(ownProperties(code, open)).hasMatch())
            missing.append({file, int(source.left(match.capturedStart()).count('\n')) + 1});
    }
    return missing;
}

} // namespace

void TestPlainTexts::theCheckFindsWhatItIsFor_data() {
    QTest::addColumn<QString>("qml");
    QTest::addColumn<int>("missing");
    QTest::newRow("plain") << "Text { textFormat: Text.PlainText; text: name }" << 0;
    QTest::newRow("left to guess") << "Item {\n  Text {\n    text: name\n  }\n}" << 1;
    QTest::newRow("rich on purpose") << "Text { textFormat: Text.RichText }" << 1;
    QTest::newRow("only a child is plain")
        << "Text {\n  text: name\n  Text { textFormat: Text.PlainText }\n}" << 1;
    QTest::newRow("a component built on Text") << "Item { component Heading: Text {\n text: name\n } }" << 1;
    QTest::newRow("words in strings and comments do not count")
        << "Item {\n // Text {\n  property string s: \"Text {\"\n  Text { // textFormat: Text.PlainText\n  "
           "}\n}"
        << 1;
    QTest::newRow("an editable text") << "TextEdit { text: name }" << 1;
    QTest::newRow("an editable plain text") << "TextEdit { textFormat: TextEdit.PlainText }" << 0;
    QTest::newRow("enum values are no elements")
        << "Text { textFormat: Text.PlainText; elide: Text.ElideRight }" << 0;
}

void TestPlainTexts::theCheckFindsWhatItIsFor() {
    QFETCH(QString, qml);
    QFETCH(int, missing);
    QCOMPARE(textsWithoutPlainFormat("x.qml", qml).size(), missing);
}

void TestPlainTexts::everyTextOfTheProductIsPlain() {
    const QString root = QStringLiteral(KIVO_SOURCE_DIR "/src");
    QStringList failures;
    int files = 0;
    for (QDirIterator it(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++files;
        for (const Missing& m :
             textsWithoutPlainFormat(path.mid(root.size() + 1), QString::fromUtf8(file.readAll())))
            failures.append(QStringLiteral("%1:%2").arg(m.file).arg(m.line));
    }
    QVERIFY2(files > 20, "the screens' QML files were not found");
    QVERIFY2(failures.isEmpty(),
             qPrintable("text elements without textFormat: Text.PlainText: " + failures.join(", ")));
}

QTEST_GUILESS_MAIN(TestPlainTexts)
#include "test_plain_texts.moc"
