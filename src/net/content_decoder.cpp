#include "net/content_decoder.h"

#include "net/http_client.h"

#include <QCoreApplication>
#include <zlib.h>

namespace kivo {

namespace {

// Decoded bytes handed on at a time.
constexpr qsizetype sliceBytes = 256 * 1024;

} // namespace

struct ContentDecoder::Inflater {
    z_stream stream{};
    QByteArray slice{sliceBytes, Qt::Uninitialized};
    bool ended = false; // the current member's end was seen

    Inflater() {
        // 32 + MAX_WBITS reads a gzip or a zlib header, whichever the body starts with:
        // servers label zlib data both ways.
        if (inflateInit2(&stream, 32 + MAX_WBITS) != Z_OK)
            throw TransferError(
                QCoreApplication::translate("kivo::net", "Could not start decompressing the answer"));
    }
    ~Inflater() { inflateEnd(&stream); }
};

ContentDecoder::ContentDecoder(QByteArrayView contentEncoding, qint64 maxBytes,
                               std::shared_ptr<ByteBudget> budget)
    : _maxBytes(maxBytes), _budget(std::move(budget)) {
    const QByteArray encoding = contentEncoding.trimmed().toByteArray().toLower();
    if (encoding.isEmpty() || encoding == "identity")
        return;
    if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate")
        throw TransferError(
            QCoreApplication::translate(
                "kivo::net", "The server sent its answer in an encoding this player cannot read (%1)")
                .arg(QString::fromLatin1(encoding)));
    _inflater = std::make_unique<Inflater>();
}

ContentDecoder::~ContentDecoder() = default;
ContentDecoder::ContentDecoder(ContentDecoder&&) noexcept = default;
ContentDecoder& ContentDecoder::operator=(ContentDecoder&&) noexcept = default;

QByteArray ContentDecoder::acceptedEncodings() {
    return QByteArrayLiteral("gzip, deflate");
}

void ContentDecoder::count(qint64 bytes) {
    _decoded += bytes;
    if (_decoded > _maxBytes)
        throw BodyTooLargeError(QCoreApplication::translate("kivo::net", "The answer is larger than %1")
                                    .arg(byteSizeText(_maxBytes)));
    if (_budget)
        _budget->take(bytes);
}

void ContentDecoder::feed(QByteArrayView piece, const Sink& sink) {
    if (!_inflater) {
        count(piece.size());
        if (!piece.isEmpty())
            sink(piece);
        return;
    }
    z_stream& stream = _inflater->stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    for (;;) {
        if (_inflater->ended) {
            if (stream.avail_in == 0)
                break;
            // Another gzip member follows: concatenated members are one body.
            inflateReset(&stream);
            _inflater->ended = false;
        }
        stream.next_out = reinterpret_cast<Bytef*>(_inflater->slice.data());
        stream.avail_out = static_cast<uInt>(_inflater->slice.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            throw TransferError(
                QCoreApplication::translate("kivo::net", "The server's compressed answer is damaged"));
        const qsizetype produced = _inflater->slice.size() - static_cast<qsizetype>(stream.avail_out);
        if (produced > 0) {
            // Counted before it is handed on: nothing past the cap reaches the reader.
            count(produced);
            sink(QByteArrayView(_inflater->slice.constData(), produced));
        }
        if (status == Z_STREAM_END) {
            _inflater->ended = true;
            continue;
        }
        // A slice filled to the brim may leave more output waiting; otherwise the
        // inflater has used all the input it can.
        if (stream.avail_out != 0)
            break;
    }
}

void ContentDecoder::finish() {
    if (_inflater && !_inflater->ended && (_inflater->stream.total_in > 0 || _decoded > 0))
        throw TransferError(
            QCoreApplication::translate("kivo::net", "The server's compressed answer ended early"));
}

} // namespace kivo
