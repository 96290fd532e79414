// XMLTV guides, plain or gzip: any bytes give a guide or an XmltvError, and the guide
// does not depend on how the document is cut into blocks and lanes, nor on whether
// it arrived compressed.
#include "data/xmltv_parser.h"
#include "fuzz_input.h"
#include "shown_texts.h"

#include <QTimeZone>
#include <cstring>
#include <zlib.h>

namespace {

using kivo::EpgGuide;
using kivo::XmltvParser;

// The window follows the first start time of the document, so that mutated guides
// keep programmes in it whatever their dates.
QDateTime nowFor(std::string_view text) {
    static const QDateTime fallback(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    const size_t at = text.find("start=\"");
    if (at == std::string_view::npos)
        return fallback;
    const std::string_view rest = text.substr(at + 7, 40);
    const std::optional<qint64> ms = XmltvParser::parseTimeUtcMs(rest.substr(0, rest.find('"')));
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms, QTimeZone::utc()) : fallback;
}

std::optional<EpgGuide> parse(const QDateTime& now, XmltvParser::Options options, const uint8_t* data,
                              size_t size, bool pieces) {
    // Low limits reach the refusals with small inputs.
    options.elementDepthLimit = 24;
    options.channelProgrammeLimit = 40;
    options.programmeLimit = 400;
    try {
        XmltvParser parser(now, options);
        if (pieces)
            kivo::fuzz::inPieces(data, size,
                                 [&](const char* piece, size_t n) { parser.feed(piece, qsizetype(n)); });
        else
            parser.feed(reinterpret_cast<const char*>(data), qsizetype(size));
        return parser.finish();
    } catch (const kivo::XmltvError&) {
        return std::nullopt;
    }
}

std::vector<uint8_t> gzipped(const uint8_t* data, size_t size) {
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&stream, uLong(size)) + 32);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(size);
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const QDateTime now = nowFor(text);
    const std::optional<EpgGuide> single = parse(now, {.lanes = 1}, data, size, false);
    // Small blocks so that even a short document is cut and spread over lanes.
    const qsizetype block = qsizetype(64) << (size % 5);
    const std::optional<EpgGuide> lanes = parse(now, {.blockBytes = block, .lanes = 3}, data, size, true);
    if (single.has_value() != lanes.has_value() || (single && !(*single == *lanes)))
        kivo::fuzz::finding();
    if (single)
        kivo::fuzz::requireClean(*single);
    const bool alreadyGzip = size >= 2 && data[0] == 0x1f && data[1] == 0x8b;
    if (!alreadyGzip && size % 2 == 0) {
        const std::vector<uint8_t> packed = gzipped(data, size);
        const std::optional<EpgGuide> unpacked =
            parse(now, {.blockBytes = block, .lanes = 2}, packed.data(), packed.size(), true);
        if (single.has_value() != unpacked.has_value() || (single && !(*single == *unpacked)))
            kivo::fuzz::finding();
    }
    return 0;
}
