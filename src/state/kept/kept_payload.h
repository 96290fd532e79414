#pragma once

#include "state/kept/kept_mapping.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QtEndian>
#include <cstring>

// The payload of a kept file: a table of the texts, then the records as numbers, where
// a text is its index in the table. Texts that repeat (category ids and names, ratings,
// years) are in the table once and the records share them. Reading is one pass over
// the bytes. Texts of a mapped file are used in place (kept_mapping.h); otherwise they are
// copied into a few large blocks, each text a QString that points into its block and holds
// a reference to it, instead of one allocation per text (a catalogue of 100 000 rows has
// about 400 000 of them).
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
    template <typename T> void number(T value) {
        const T little = qToLittleEndian(value);
        _body.append(reinterpret_cast<const char*>(&little), sizeof(T));
    }
    void count(qsizetype value) { number<quint32>(static_cast<quint32>(value)); }

    // The table (count, each text's length, every text's UTF-16 units), then the records.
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
    // With `inPlace`, the mapping `payload` lies in, the texts are used in place;
    // without, they are copied.
    explicit PayloadReader(QByteArrayView payload, FileMapping* inPlace = nullptr);
    ~PayloadReader();
    PayloadReader(const PayloadReader&) = delete;
    PayloadReader& operator=(const PayloadReader&) = delete;

    bool ok() const { return _ok; }
    bool atEnd() const { return _at == _end; }

    QString text() {
        const auto index = number<quint32>();
        if (!_inPlace) {
            if (index >= static_cast<quint32>(_texts.size()))
                return fail();
            return _texts.at(index);
        }
        if (index >= static_cast<quint32>(_spans.size()))
            return fail();
        const Span& span = _spans.at(index);
        if (span.length == 0)
            return QString();
        // One of the references the block was given ahead (see the constructor).
        if (++_handedOut[span.block] >= provisionalRefs)
            return fail();
        return QString(QStringPrivate(_blocks.at(span.block), _area + span.at, span.length));
    }
    template <typename T> T number() {
        if (!_ok || _end - _at < static_cast<qsizetype>(sizeof(T))) {
            fail();
            return T{};
        }
        T value;
        std::memcpy(&value, _at, sizeof(T));
        _at += sizeof(T);
        return qFromLittleEndian(value);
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

private:
    QString fail() {
        _ok = false;
        _at = _end;
        return QString();
    }

    // Texts in place: each block's header is given this many references when it is
    // placed, and every text handed out takes one of them instead of adding its own (an
    // atomic add for each of about a million texts cost more than the rest of the
    // reading). The destructor gives back the ones not taken.
    static constexpr int provisionalRefs = 1 << 30;
    struct Span {
        quint32 at;     // first unit, from the start of the area of texts
        quint32 length;
        quint32 block;
    };
    QList<Span> _spans; // [0] is the empty text
    QList<QTypedArrayData<char16_t>*> _blocks;
    QList<int> _handedOut; // per block
    char16_t* _area = nullptr;
    bool _inPlace = false;

    QList<QString> _texts; // copied texts; [0] is the empty text
    const char* _at;
    const char* _end;
    bool _ok = true;
};

} // namespace kivo::kept
