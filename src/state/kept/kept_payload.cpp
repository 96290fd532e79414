#include "state/kept/kept_payload.h"

#include <new>
#include <utility>

namespace kivo::kept {

namespace {

// Where each text lies in the area of texts: in blocks of at least `blockUnits` UTF-16
// units (a longer text has a block of its own), each block after a slot for a QString
// header and starting at a multiple of 8 bytes, each text followed by a 0 as QString
// promises for utf16(). The writer and the reader walk the same lengths through it.
class TextLayout {
public:
    // Large: one header to place for every 128 KiB of texts. So a copy of a text read in
    // place that grows at its end gets up to 128 KiB of room (text_blocks.h): text put together from kept
    // texts is built to size.
    static constexpr qsizetype blockUnits = qsizetype(1) << 16;
    static constexpr qsizetype slotUnits = 8; // 16 bytes: a block header (qt_array_layout.h)
    static_assert(2 * slotUnits == qtarray::headerBytes);

    struct Place {
        qsizetype at;     // the text's first unit
        qsizetype slotAt; // the slot of the block it opens, or -1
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

// Read as bytes: the area of a payload that is not read in place need not be aligned.
bool unitIsZero(const char* area, quint64 unit) {
    return area[2 * unit] == 0 && area[2 * unit + 1] == 0;
}

// Bytes up to the next multiple of 8 after `bytes`.
qsizetype paddingTo8(qsizetype bytes) {
    return (8 - bytes % 8) % 8;
}

// The table before the texts: text count, block count, the area's units; then each
// block's slot and units, then each text's first unit, length and block.
constexpr qsizetype tableHeadBytes = 4 + 4 + 8;
constexpr qsizetype blockBytes = 8 + 8;
constexpr qsizetype textBytes = PayloadReader::textBytes;

struct BlockPlace {
    quint64 slotAt;
    quint64 units;
};
struct TextPlace {
    quint32 at;
    quint32 length;
    quint32 block;
};

} // namespace

QByteArray PayloadWriter::finish() const {
    TextLayout layout;
    QList<TextPlace> places;
    QList<BlockPlace> blocks;
    places.reserve(_texts.size());
    for (const QString& text : _texts) {
        const TextLayout::Place place = layout.next(text.size());
        if (place.slotAt >= 0)
            blocks.append({static_cast<quint64>(place.slotAt), 0});
        BlockPlace& block = blocks.last();
        block.units =
            static_cast<quint64>(place.at + text.size() + 1) - (block.slotAt + TextLayout::slotUnits);
        places.append({static_cast<quint32>(place.at), static_cast<quint32>(text.size()),
                       static_cast<quint32>(blocks.size() - 1)});
    }
    const qsizetype tableBytes = tableHeadBytes + blockBytes * blocks.size() + textBytes * _texts.size();
    QByteArray out;
    out.reserve(tableBytes + 8 + 2 * layout.end() + _body.size());
    appendLittleEndian<quint32>(out, static_cast<quint32>(_texts.size()));
    appendLittleEndian<quint32>(out, static_cast<quint32>(blocks.size()));
    appendLittleEndian<quint64>(out, static_cast<quint64>(layout.end()));
    for (const BlockPlace& block : blocks) {
        appendLittleEndian<quint64>(out, block.slotAt);
        appendLittleEndian<quint64>(out, block.units);
    }
    for (const TextPlace& place : places) {
        appendLittleEndian<quint32>(out, place.at);
        appendLittleEndian<quint32>(out, place.length);
        appendLittleEndian<quint32>(out, place.block);
    }
    out.append(paddingTo8(tableBytes), '\0');
    // UTF-16 in the machine's order: the files never leave the machine that wrote them,
    // and the reader uses the units as they are. Little-endian machines only.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const qsizetype areaStart = out.size();
    for (qsizetype i = 0; i < _texts.size(); ++i) {
        const QString& text = _texts.at(i);
        out.append(areaStart + 2 * qsizetype(places.at(i).at) - out.size(), '\0'); // padding and slot
        out.append(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
        out.append(2, '\0');
    }
    out.append(areaStart + 2 * layout.end() - out.size(), '\0');
    out.append(_body);
    return out;
}

PayloadReader::PayloadReader(QByteArrayView payload, KeptBuffer* inPlace)
    : _at(payload.data()), _end(payload.data() + payload.size()) {
    const auto count = static_cast<qsizetype>(number<quint32>());
    const auto blockCount = static_cast<qsizetype>(number<quint32>());
    const auto areaUnits = number<quint64>();
    if (!_ok || blockCount > (_end - _at) / blockBytes || count > (_end - _at) / textBytes) {
        fail();
        return;
    }
    const qsizetype tableBytes = blockBytes * blockCount + textBytes * count;
    const qsizetype areaOffset = tableBytes + paddingTo8(tableHeadBytes + tableBytes);
    if (areaOffset > _end - _at || areaUnits > static_cast<quint64>((_end - _at - areaOffset) / 2)) {
        fail();
        return;
    }
    const char* area = _at + areaOffset;
    // Blocks lie in order inside the area, apart, each after its slot.
    _blockSpans.reserve(blockCount);
    quint64 free = 0;
    for (qsizetype b = 0; b < blockCount; ++b) {
        const quint64 slotAt = qFromLittleEndian<quint64>(_at + blockBytes * b);
        const quint64 units = qFromLittleEndian<quint64>(_at + blockBytes * b + 8);
        if (slotAt % 4 != 0 || slotAt < free || slotAt > areaUnits || units == 0 ||
            units > areaUnits - slotAt || areaUnits - slotAt - units < TextLayout::slotUnits) {
            fail();
            return;
        }
        free = slotAt + TextLayout::slotUnits + units;
        // The block ends in its last text's 0.
        if (!unitIsZero(area, free - 1)) {
            fail();
            return;
        }
        _blockSpans.push_back({slotAt + TextLayout::slotUnits, free});
    }
    // In place only where the slots are aligned for their headers (the frame pads the
    // payload so that they always are in a kept file), and where texts can share blocks:
    // elsewhere the copies below share each repeated text, which copies in place would not.
    _inPlace = qtarray::sharesTexts && inPlace &&
               reinterpret_cast<quintptr>(area) % qtarray::headerAlignment == 0 && area >= inPlace->data() &&
               area + 2 * areaUnits <= inPlace->data() + inPlace->size();
    if (_inPlace) {
        _blocks.reserve(blockCount);
        _handedOut.assign(static_cast<size_t>(blockCount), 0);
        for (const BlockSpan& span : std::as_const(_blockSpans)) {
            char* slot = const_cast<char*>(area) + 2 * (span.begin - TextLayout::slotUnits);
            qtarray::BlockHeader* block =
                inPlace->placeHeader(slot, static_cast<qsizetype>(span.end - span.begin));
            qtarray::addReferences(block, provisionalRefs);
            _blocks.push_back(block);
        }
    } else {
        _copies = std::make_shared<Copies>();
        _copies->byIndex.resize(count + 1);
    }
    _places = _at + blockBytes * blockCount;
    _placeCount = count;
    _area = reinterpret_cast<const char16_t*>(area);
    _at = area + 2 * areaUnits;
}

PayloadReader::PayloadReader(const PayloadReader& from, qsizetype skip)
    : _places(from._places), _placeCount(from._placeCount), _area(from._area), _blockSpans(from._blockSpans),
      _inPlace(from._inPlace), _blocks(from._blocks), _copies(from._copies), _at(from._at), _end(from._end),
      _ok(from._ok) {
    if (_inPlace) {
        _handedOut.assign(_blocks.size(), 0);
        for (qtarray::BlockHeader* block : _blocks)
            qtarray::addReferences(block, provisionalRefs);
    }
    if (!_ok || skip < 0 || skip > _end - _at) {
        fail();
        return;
    }
    _at += skip;
}

QString PayloadReader::Copies::copied(const char16_t* area, quint32 index, quint64 at, quint64 length) {
    QString& copy = byIndex[index];
    if (copy.isNull())
        copy =
            blocks.fromUtf16Bytes(reinterpret_cast<const char*>(area + at), static_cast<qsizetype>(length));
    return copy;
}

PayloadReader::~PayloadReader() {
    for (size_t i = 0; i < _blocks.size(); ++i)
        qtarray::dropReferences(_blocks[i], provisionalRefs - _handedOut[i]);
}

} // namespace kivo::kept
