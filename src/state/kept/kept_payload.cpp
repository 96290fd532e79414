#include "state/kept/kept_payload.h"

namespace kivo::kept {

namespace {

template <typename T> void put(QByteArray& out, T value) {
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof(T));
}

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
    qsizetype used = 0;
    for (qsizetype i = 0; i < count; ++i) {
        quint32 length;
        std::memcpy(&length, lengths + 4 * i, 4);
        length = qFromLittleEndian(length);
        if (length > static_cast<quint64>(units - used)) {
            fail();
            return;
        }
        _texts.append(QString(reinterpret_cast<const QChar*>(characters + 2 * used), length));
        used += length;
    }
    if (used != units) {
        fail();
        return;
    }
    _at = characters + 2 * units;
}

} // namespace kivo::kept
