#include "state/kept/kept_payload.h"

#include <limits>
#include <new>
#include <utility>

namespace kivo::kept {

namespace {

template <typename T> void put(QByteArray& out, T value) {
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof(T));
}

// Copies texts into shared blocks. A block is freed when the last text in it goes, so a
// few texts kept long after their catalogue (a row of samples, a history entry) hold
// their block of 128 KiB, never the whole catalogue's. Each text is followed by a 0, as
// QString promises for utf16(). Changing a text copies it first unless it is the block's
// only user, which may then write over the dead texts around it. The blocks stay small
// because Qt gives a grown copy of a text as much room before it as the text had in its
// block.
class BlockBuilder {
public:
    static constexpr qsizetype blockUnits = qsizetype(1) << 16;

    BlockBuilder() = default;
    BlockBuilder(const BlockBuilder&) = delete;
    BlockBuilder& operator=(const BlockBuilder&) = delete;
    ~BlockBuilder() { release(); }

    QString make(const char* units, qsizetype length) {
        if (!_header || _used + length + 1 > _capacity)
            start(std::max(blockUnits, length + 1));
        char16_t* at = _data + _used;
        std::memcpy(at, units, 2 * length);
        at[length] = 0;
        _used += length + 1;
        _header->ref();
        return QString(QStringPrivate(_header, at, length));
    }

private:
    void start(qsizetype capacity) {
        release();
        auto [header, data] = QTypedArrayData<char16_t>::allocate(capacity);
        if (!header)
            throw std::bad_alloc();
        _header = header;
        _data = data;
        _capacity = capacity;
        _used = 0;
    }
    // Gives up the reference the block was made with; its texts keep theirs.
    void release() {
        if (_header)
            QStringPrivate(std::exchange(_header, nullptr), _data, 0);
    }

    QTypedArrayData<char16_t>* _header = nullptr;
    char16_t* _data = nullptr;
    qsizetype _capacity = 0;
    qsizetype _used = 0;
};

// Where each text lies in the area of texts: in blocks of at least `blockUnits` UTF-16
// units (a longer text has a block of its own), each block after a slot for a QString
// header and starting at a multiple of 8 bytes, each text followed by a 0 as QString
// promises for utf16(). The writer and the reader walk the same lengths through it.
class TextLayout {
public:
    static constexpr qsizetype blockUnits = BlockBuilder::blockUnits;
    static constexpr qsizetype slotUnits = 8; // 16 bytes: a QArrayData

    struct Place {
        qsizetype at;      // the text's first unit
        qsizetype slotAt;  // the slot of the block it opens, or -1
    };
    Place next(qsizetype length) {
        const qsizetype need = length + 1;
        qsizetype slotAt = -1;
        if (!_open || _at + need > _blockEnd) {
            _at = aligned(_at);
            slotAt = _at;
            _at += slotUnits;
            _blockEnd = _at + std::max(blockUnits, need);
            _open = true;
        }
        const qsizetype at = _at;
        _at += need;
        return {at, slotAt};
    }
    // Units from the area's start to the end of the last text.
    qsizetype used() const { return _at; }
    // The whole area's units: the last block padded to 8 bytes.
    qsizetype end() const { return aligned(_at); }
    static qsizetype aligned(qsizetype units) { return (units + 3) & ~qsizetype(3); }

private:
    qsizetype _at = 0;
    qsizetype _blockEnd = 0;
    bool _open = false;
};

// Bytes up to the next multiple of 8 after `bytes`.
qsizetype paddingTo8(qsizetype bytes) {
    return (8 - bytes % 8) % 8;
}

} // namespace

QByteArray PayloadWriter::finish() const {
    TextLayout layout;
    for (const QString& text : _texts)
        layout.next(text.size());
    const qsizetype tableBytes = 4 + 8 + 4 * _texts.size();
    QByteArray out;
    out.reserve(tableBytes + 8 + 2 * layout.end() + _body.size());
    put<quint32>(out, static_cast<quint32>(_texts.size()));
    put<quint64>(out, static_cast<quint64>(layout.end()));
    for (const QString& text : _texts)
        put<quint32>(out, static_cast<quint32>(text.size()));
    out.append(paddingTo8(tableBytes), '\0');
    // UTF-16 in the machine's order: the files never leave the machine that wrote them,
    // and the reader uses the units as they are. Little-endian machines only.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const qsizetype areaStart = out.size();
    TextLayout places;
    for (const QString& text : _texts) {
        const TextLayout::Place place = places.next(text.size());
        out.append(areaStart + 2 * place.at - out.size(), '\0'); // padding and slot
        out.append(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
        out.append(2, '\0');
    }
    out.append(areaStart + 2 * places.end() - out.size(), '\0');
    out.append(_body);
    return out;
}

PayloadReader::PayloadReader(QByteArrayView payload, FileMapping* inPlace)
    : _at(payload.data()), _end(payload.data() + payload.size()) {
    const auto count = static_cast<qsizetype>(number<quint32>());
    const auto areaUnits = static_cast<qsizetype>(number<quint64>());
    if (!_ok || count > (_end - _at) / 4) {
        fail();
        return;
    }
    const char* lengths = _at;
    const qsizetype areaOffset = 4 * count + paddingTo8(4 + 8 + 4 * count);
    if (areaOffset > _end - _at || areaUnits < 0 || areaUnits > (_end - _at - areaOffset) / 2) {
        fail();
        return;
    }
    const char* area = _at + areaOffset;
    // In place only where the slots are aligned for their headers (the frame pads the
    // payload so that they always are in a kept file) and offsets fit the table.
    const bool mapped = inPlace && reinterpret_cast<quintptr>(area) % 8 == 0 && area >= inPlace->data() &&
                        area + 2 * areaUnits <= inPlace->data() + inPlace->size() &&
                        areaUnits <= std::numeric_limits<quint32>::max();
    _inPlace = mapped;
    if (mapped) {
        _area = reinterpret_cast<char16_t*>(const_cast<char*>(area));
        _spans.reserve(count + 1);
        _spans.append(Span{0, 0, 0});
    } else {
        _texts.reserve(count + 1);
        _texts.append(QString());
    }
    BlockBuilder copies;
    TextLayout layout;
    QTypedArrayData<char16_t>* block = nullptr;
    qsizetype blockData = 0;
    for (qsizetype i = 0; i < count; ++i) {
        quint32 length;
        std::memcpy(&length, lengths + 4 * i, 4);
        length = qFromLittleEndian(length);
        if (length >= static_cast<quint64>(areaUnits)) {
            fail();
            return;
        }
        const qsizetype before = layout.used();
        const TextLayout::Place place = layout.next(length);
        // The text and its 0 must fit, and the 0 must be there.
        if (place.at + length + 1 > areaUnits) {
            fail();
            return;
        }
        const char* start = area + 2 * place.at;
        if (start[2 * length] != 0 || start[2 * length + 1] != 0) {
            fail();
            return;
        }
        if (!mapped) {
            _texts.append(length == 0 ? QString() : copies.make(start, length));
            continue;
        }
        if (place.slotAt >= 0) {
            if (block)
                block->alloc = before - blockData;
            block = inPlace->placeHeader(const_cast<char*>(area) + 2 * place.slotAt, 0);
            block->ref_.fetchAndAddRelaxed(provisionalRefs);
            _blocks.append(block);
            _handedOut.append(0);
            blockData = place.slotAt + TextLayout::slotUnits;
        }
        _spans.append(Span{static_cast<quint32>(place.at), length, static_cast<quint32>(_blocks.size() - 1)});
    }
    if (block)
        block->alloc = layout.used() - blockData;
    if (layout.end() != areaUnits) {
        fail();
        return;
    }
    _at = area + 2 * areaUnits;
}

PayloadReader::~PayloadReader() {
    for (qsizetype i = 0; i < _blocks.size(); ++i)
        _blocks.at(i)->ref_.fetchAndSubRelaxed(provisionalRefs - _handedOut.at(i));
}

} // namespace kivo::kept
