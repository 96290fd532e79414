#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <memory>

namespace kivo {

class ByteBudget;

// Undoes an answer's Content-Encoding (gzip, deflate or none) with a cap on the decoded
// size, so that a small compressed answer cannot unfold into gigabytes. The client asks
// for these encodings itself and decodes here rather than letting the network stack do
// it: that stack unfolds a whole arriving chunk at once, before any cap can look at it.
//
// One decoder per body; it may move between threads between calls.
class ContentDecoder {
public:
    using Sink = std::function<void(QByteArrayView)>;

    // Throws TransferError for an encoding this client never asks for. The decoded bytes
    // count against `budget` too, when there is one.
    ContentDecoder(QByteArrayView contentEncoding, qint64 maxBytes, std::shared_ptr<ByteBudget> budget = {});
    ~ContentDecoder();
    ContentDecoder(ContentDecoder&&) noexcept;
    ContentDecoder& operator=(ContentDecoder&&) noexcept;

    // Hands the decoded bytes of the next piece to `sink`, in slices of bounded size.
    // Throws BodyTooLargeError once the decoded body passes the cap, TransferError for
    // data that does not decode.
    void feed(QByteArrayView piece, const Sink& sink);
    // Throws TransferError when a compressed body ended early.
    void finish();

    // What the client sends as Accept-Encoding.
    static QByteArray acceptedEncodings();

private:
    struct Inflater;
    void count(qint64 bytes);

    std::unique_ptr<Inflater> _inflater; // none: the body is sent as it is
    qint64 _maxBytes;
    std::shared_ptr<ByteBudget> _budget;
    qint64 _decoded = 0;
};

} // namespace kivo
