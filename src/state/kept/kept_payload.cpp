#include "state/kept/kept_payload.h"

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
// their block of 1 MiB, never the whole catalogue's. Each text is followed by a 0, as
// QString promises for utf16(). Changing a text copies it first unless it is the block's
// only user, which may then write over the dead texts around it.
class BlockBuilder {
public:
    static constexpr qsizetype blockUnits = qsizetype(1) << 19;

    BlockBuilder() = default;
    BlockBuilder(const BlockBuilder&) = delete;
    BlockBuilder& operator=(const BlockBuilder&) = delete;
    ~BlockBuilder() { release(); }

    QString make(const char* units, qsizetype length) {
        if (length == 0)
            return QString();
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

} // namespace

QByteArray PayloadWriter::finish() const {
    qsizetype units = 0;
    for (const QString& text : _texts)
        units += text.size();
    QByteArray out;
    out.reserve(4 + 8 + 4 * _texts.size() + 2 * units + _body.size());
    put<quint32>(out, static_cast<quint32>(_texts.size()));
    put<quint64>(out, static_cast<quint64>(units));
    for (const QString& text : _texts)
        put<quint32>(out, static_cast<quint32>(text.size()));
    // UTF-16 in the machine's order: the files never leave the machine that wrote them,
    // and the reader copies the units as they are. Little-endian machines only.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    for (const QString& text : _texts)
        out.append(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
    out.append(_body);
    return out;
}

PayloadReader::PayloadReader(QByteArrayView payload)
    : _at(payload.data()), _end(payload.data() + payload.size()) {
    _texts.append(QString());
    const auto count = static_cast<qsizetype>(number<quint32>());
    const auto units = static_cast<qsizetype>(number<quint64>());
    if (!_ok || count > (_end - _at) / 4 || units < 0 || units > (_end - _at - 4 * count) / 2) {
        fail();
        return;
    }
    const char* lengths = _at;
    const char* characters = _at + 4 * count;
    _texts.reserve(count + 1);
    BlockBuilder blocks;
    qsizetype used = 0;
    for (qsizetype i = 0; i < count; ++i) {
        quint32 length;
        std::memcpy(&length, lengths + 4 * i, 4);
        length = qFromLittleEndian(length);
        if (length > static_cast<quint64>(units - used)) {
            fail();
            return;
        }
        _texts.append(blocks.make(characters + 2 * used, length));
        used += length;
    }
    if (used != units) {
        fail();
        return;
    }
    _at = characters + 2 * units;
}

} // namespace kivo::kept
