#include "base/qt_array_layout.h"

#include <QtTest>
#include <cstring>
#include <memory>
#include <optional>

using namespace kivo;

// What the shared text blocks and the record lists take of Qt's array layout, checked
// against the Qt this runs with (the compile-time checks see only its headers): where
// Qt's own allocation puts the units, how the count moves under copies and writes, and
// who frees what. Under the address sanitizer the cases also show that a block is freed
// exactly once, and a placed header never.
class TestQtArrayLayout : public QObject {
    Q_OBJECT
private slots:
    void qtPutsTheUnitsRightAfterTheHeader();
    void aTextOfAHeapBlockIsAValue();
    void theLastTextOfAHeapBlockMayGrowInIt();
    void aTextOfAPlacedHeaderAlwaysCopiesBeforeAWrite();
    void recordsBecomeAListOfTheirSize();
};

namespace {

constexpr int givenAhead = 1 << 20;

// Units in memory of the test's own, after room for a header, 8-aligned.
struct PlacedBlock {
    explicit PlacedBlock(QStringView texts)
        : units(texts.size()), memory(std::make_unique<quint64[]>(2 + (units + 3) / 4)) {
        std::memcpy(slot() + qtarray::headerBytes, texts.utf16(), 2 * static_cast<size_t>(units));
    }
    char* slot() { return reinterpret_cast<char*>(memory.get()); }
    const char16_t* at(qsizetype unit) {
        return reinterpret_cast<const char16_t*>(slot() + qtarray::headerBytes) + unit;
    }
    qsizetype units;
    std::unique_ptr<quint64[]> memory;
};

} // namespace

void TestQtArrayLayout::qtPutsTheUnitsRightAfterTheHeader() {
    if (!qtarray::sharesTexts)
        QSKIP("texts are copied with this build");
    // A text of Qt's own: its units start headerBytes after its header, and its count
    // is 1 until it is copied. blockEnd() reads the header's capacity.
    QString own(100, u'x');
    const QString::DataPointer& pointer = own.data_ptr();
    const auto* header = reinterpret_cast<const char*>(const_cast<QString::DataPointer&>(pointer).d_ptr());
    QVERIFY(header);
    QCOMPARE(reinterpret_cast<const char*>(own.constData()) - header, qtarray::headerBytes);
    QVERIFY(!pointer.isShared());
    const QString copy = own;
    QVERIFY(pointer.isShared());
    QCOMPARE(copy.constData(), own.constData());
    QVERIFY(qtarray::blockEnd(own) >= reinterpret_cast<const char16_t*>(own.constData()) + 100);
    QCOMPARE(qtarray::blockEnd(own), reinterpret_cast<const char16_t*>(header + qtarray::headerBytes) +
                                         pointer.constAllocatedCapacity());
}

void TestQtArrayLayout::aTextOfAHeapBlockIsAValue() {
    const qtarray::HeapBlock block = qtarray::allocateBlock(64, givenAhead);
    std::memcpy(block.units, u"first\0second", 13 * sizeof(char16_t));
    std::optional<QString> first = qtarray::text(block.header, block.units, 5);
    QString second = qtarray::text(block.header, block.units + 6, 6);
    QCOMPARE(*first, QStringLiteral("first"));
    QCOMPARE(second, QStringLiteral("second"));
    QCOMPARE(first->utf16()[5], u'\0');
    QCOMPARE(qtarray::blockEnd(second), qtarray::sharesTexts ? block.units + 64 : nullptr);
    QCOMPARE(qtarray::sharesTexts, first->constData() == reinterpret_cast<const QChar*>(block.units));

    // Copies share, and a write to one of them changes only that one.
    QString copy = second;
    QCOMPARE(copy.constData(), second.constData());
    if (qtarray::sharesTexts)
        QCOMPARE(qtarray::references(block.header), givenAhead + 1);
    copy[0] = u'S';
    QCOMPARE(copy, QStringLiteral("Second"));
    QCOMPARE(second, QStringLiteral("second"));
    QVERIFY(copy.constData() != second.constData());
    second.chop(1); // shared with the block's other texts: copied first
    QCOMPARE(second, QStringLiteral("secon"));
    QCOMPARE(QStringView(block.units + 6, 6), u"second");

    // The maker gives back what no text took; the block lives on for the text left.
    qtarray::release(block.header, givenAhead - 2);
    first.reset();
    QCOMPARE(copy, QStringLiteral("Second"));
}

void TestQtArrayLayout::theLastTextOfAHeapBlockMayGrowInIt() {
    const qtarray::HeapBlock block = qtarray::allocateBlock(64, givenAhead);
    std::memcpy(block.units, u"kept\0", 5 * sizeof(char16_t));
    QString kept = qtarray::text(block.header, block.units, 4);
    qtarray::release(block.header, givenAhead - 1);
    if (qtarray::sharesTexts) {
        // Its block's only user now (the count is 1): it writes in place, and frees the
        // block when it goes.
        QCOMPARE(qtarray::references(block.header), 1);
        QVERIFY(!kept.data_ptr().isShared());
    }
    kept.append(QStringLiteral(" and grown"));
    QCOMPARE(kept, QStringLiteral("kept and grown"));
    QCOMPARE(kept.utf16()[kept.size()], u'\0');
    if (qtarray::sharesTexts)
        QCOMPARE(kept.constData(), reinterpret_cast<const QChar*>(block.units));
}

void TestQtArrayLayout::aTextOfAPlacedHeaderAlwaysCopiesBeforeAWrite() {
    PlacedBlock placed(QStringView(u"placed\0other\0", 13));
    qtarray::BlockHeader* header = qtarray::placeHeader(placed.slot(), placed.units);
    qtarray::addReferences(header, givenAhead);
    QCOMPARE(qtarray::references(header), qtarray::sharesTexts ? givenAhead + 1 : 1);
    {
        QString text = qtarray::text(header, placed.at(0), 6);
        QString other = qtarray::text(header, placed.at(7), 5);
        const QString again = qtarray::text(header, placed.at(0), 6);
        QCOMPARE(text, QStringLiteral("placed"));
        QCOMPARE(qtarray::blockEnd(text), qtarray::sharesTexts ? placed.at(placed.units) : nullptr);
        qtarray::dropReferences(header, givenAhead - 3);
        if (qtarray::sharesTexts) {
            QCOMPARE(qtarray::references(header), 4); // the owner's and the three texts'
            QCOMPARE(text.constData(), reinterpret_cast<const QChar*>(placed.at(0)));
        }
        other = QString();
        QCOMPARE(qtarray::references(header), qtarray::sharesTexts ? 3 : 1);
        // Never the block's only user: every write copies, and the block's bytes stay.
        text[0] = u'P';
        text.append(u'!');
        QCOMPARE(text, QStringLiteral("Placed!"));
        QVERIFY(text.constData() != reinterpret_cast<const QChar*>(placed.at(0)));
        QCOMPARE(qtarray::references(header), qtarray::sharesTexts ? 2 : 1);
        QCOMPARE(QStringView(placed.at(0), 12), QStringView(u"placed\0other", 12));
        // Even a text whose only company is the owner copies before it writes.
        QString last = again;
        QCOMPARE(qtarray::references(header), qtarray::sharesTexts ? 3 : 1);
        last.resize(3);
        QCOMPARE(last, QStringLiteral("pla"));
        QCOMPARE(again, QStringLiteral("placed"));
    }
    // Each text gave its reference back when it went; the owner's is left.
    QCOMPARE(qtarray::references(header), 1);
}

void TestQtArrayLayout::recordsBecomeAListOfTheirSize() {
    qtarray::RecordStorage<QString> records;
    records.reserve(1000);
    for (int i = 0; i < 10; ++i)
        records.append(QString::number(i));
    qtarray::RecordStorage<QString> more;
    more.reserve(5);
    for (int i = 10; i < 15; ++i)
        more.append(QString::number(i));
    records.reserve(records.size() + more.size());
    records.moveAppend(std::move(more));
    QCOMPARE(more.size(), 0);
    records.trim();
    QCOMPARE(records.capacity(), 15);
    const QList<QString> taken = records.take();
    QCOMPARE(records.size(), 0);
    QCOMPARE(taken.size(), 15);
    QCOMPARE(taken.capacity(), 15);
    for (int i = 0; i < 15; ++i)
        QCOMPARE(taken.at(i), QString::number(i));
}

QTEST_GUILESS_MAIN(TestQtArrayLayout)
#include "test_qt_array_layout.moc"
