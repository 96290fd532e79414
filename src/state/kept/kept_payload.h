#pragma once

#include "data/text_blocks.h"
#include "state/kept/kept_buffer.h"
#include "state/kept/kept_bytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The payload of a kept file: a table of where each text lies, the texts, then the
// records as numbers, where a text is its index in the table. Texts that repeat
// (category ids and names, ratings, years) are in the table once and the records share
// them. Reading is one pass over the records. Texts of a file read into a buffer are used in place
// (kept_buffer.h); otherwise they are copied into a few large shared blocks (TextBlocks),
// instead of one allocation per text.
namespace kivo::kept {

class PayloadWriter {
public:
    PayloadWriter() { _index.insert(QString(), 0); }

    // A text that may repeat: written once, referred to by every record that has it.
    void text(const QString& value) {
        const auto found = _index.constFind(value);
        if (found != _index.cend()) {
            number<quint32>(*found);
            return;
        }
        const auto index = static_cast<quint32>(_texts.size() + 1);
        _index.insert(value, index);
        _texts.append(value);
        number<quint32>(index);
    }
    // A text that rarely repeats (names, addresses, plots): not looked up.
    void uniqueText(const QString& value) {
        if (value.isEmpty()) {
            number<quint32>(0);
            return;
        }
        _texts.append(value);
        number<quint32>(static_cast<quint32>(_texts.size()));
    }
    template <typename T> void number(T value) { appendLittleEndian(_body, value); }
    void count(qsizetype value) { number<quint32>(static_cast<quint32>(value)); }

    // The table of the texts' places, the texts, then the records.
    QByteArray finish() const;

private:
    QHash<QString, quint32> _index; // 0 is the empty text
    QList<QString> _texts;
    QByteArray _body;
};

// Reads a payload back. Any index or length that does not fit the bytes makes the
// reader fail (ok() false) and return empty values from then on, so damaged bytes
// that passed the checksum still give no out-of-bounds read.
class PayloadReader {
public:
    // With `inPlace`, the buffer `payload` lies in, the texts are used in place;
    // without, they are copied.
    explicit PayloadReader(QByteArrayView payload, KeptBuffer* inPlace = nullptr);
    ~PayloadReader();
    PayloadReader(const PayloadReader&) = delete;
    PayloadReader& operator=(const PayloadReader&) = delete;

    // A reader of the same texts from `skip` bytes past this one's place to the end, so
    // that a later part of the payload whose place is known (records of a fixed size) can
    // be read meanwhile. In place, the two may read on two threads; a reader that copies
    // shares its copies with the readers made from it, so those read on its thread only.
    // It must not outlive this reader's payload. It fails when this one has failed or
    // `skip` passes the end.
    PayloadReader ahead(qsizetype skip) const { return PayloadReader(*this, skip); }
    bool readsInPlace() const { return _inPlace; }

    bool ok() const { return _ok; }
    bool atEnd() const { return _at == _end; }
    // A value read does not hold: the reader fails as on a bad index.
    void refuse() { fail(); }

    // Always inline: a catalogue's records take about a million texts, and left to itself
    // the compiler made this a call through the library's symbol table.
    Q_ALWAYS_INLINE QString text() {
        const auto index = number<quint32>();
        if (index == 0)
            return QString();
        if (index > static_cast<quint64>(_placeCount))
            return fail();
        const char* entry = _places + textBytes * (index - 1);
        const quint64 at = qFromLittleEndian<quint32>(entry);
        const quint64 length = qFromLittleEndian<quint32>(entry + 4);
        const quint32 block = qFromLittleEndian<quint32>(entry + 8);
        // Checked at each use rather than all up front: most texts are used once. A text
        // must lie in its block, as Qt takes it to, with at least its 0's room after it.
        // The 0 itself is not read: that would touch every text of the file at load, a
        // quarter of the load's time. The block's last unit is a 0 (checked once), so a
        // reader that goes by the 0 QString promises (utf16()) stops inside the block even
        // in a file made up with a right checksum.
        if (block >= _blockSpans.size())
            return fail();
        const BlockSpan& span = _blockSpans[block];
        if (at < span.begin || at >= span.end || length >= span.end - at)
            return fail();
        if (length == 0)
            return QString();
        if (!_inPlace)
            return _copies->copied(_area, index, at, length);
        // One of the references the block was given ahead (see the constructor).
        if (++_handedOut[block] >= provisionalRefs)
            return fail();
        return qtarray::text(_blocks[block], _area + at, static_cast<qsizetype>(length));
    }
    template <typename T> T number() {
        if (!_ok || _end - _at < static_cast<qsizetype>(sizeof(T))) {
            fail();
            return T{};
        }
        const T value = qFromLittleEndian<T>(_at);
        _at += sizeof(T);
        return value;
    }
    // A list length: at most what the remaining bytes could hold at `minBytes` each.
    qsizetype count(qsizetype minBytes) {
        const auto value = static_cast<qsizetype>(number<quint32>());
        if (value > (_end - _at) / std::max<qsizetype>(minBytes, 1)) {
            fail();
            return 0;
        }
        return value;
    }

    // Each text's place in the table: first unit, length, block.
    static constexpr qsizetype textBytes = 4 + 4 + 4;

private:
    PayloadReader(const PayloadReader& from, qsizetype skip);
    QString fail() {
        _ok = false;
        _at = _end;
        return QString();
    }

    // Texts in place: each block's header is given this many references when it is
    // placed, and every text handed out takes one of them instead of adding its own (an
    // atomic add for each of about a million texts cost more than the rest of the
    // reading). The destructor gives back the ones not taken. Each reader of a payload
    // (ahead()) has its own, so that up to 31 of them fit in a header's count.
    static constexpr int provisionalRefs = 1 << 26;
    struct BlockSpan {
        quint64 begin; // first unit of the block's texts, from the start of the area
        quint64 end;
    };
    const char* _places = nullptr; // each text's place, in the file
    qsizetype _placeCount = 0;
    const char16_t* _area = nullptr;
    // Plain vectors: QList's non-const access checks for sharing at every text.
    std::vector<BlockSpan> _blockSpans;
    bool _inPlace = false;
    std::vector<qtarray::BlockHeader*> _blocks; // in place
    std::vector<int> _handedOut;                // in place, per block
    // Copied: each text once, on first use, by index; shared by the readers ahead.
    struct Copies {
        QString copied(const char16_t* area, quint32 index, quint64 at, quint64 length);
        QList<QString> byIndex;
        TextBlocks blocks;
    };
    std::shared_ptr<Copies> _copies;

    const char* _at;
    const char* _end;
    bool _ok = true;
};

} // namespace kivo::kept
