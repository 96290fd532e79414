// A phone's request body as the setup server reads it: metered while it arrives in
// pieces, then decoded, then answered. For well-formed UTF-8 the meter's count is the
// decoded length, so the early refusal and the later one agree.
#include "fuzz_input.h"
#include "shown_texts.h"
#include "remote/phone_request.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivo;
    phone::BodyMeter meter;
    fuzz::inPieces(data, size, [&](const char* piece, size_t n) { meter.add(piece, n); });
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (!decoder.hasError() && text.size() != meter.chars())
        fuzz::finding();
    if (meter.tooLong())
        return 0;
    const phone::ParsedBody parsed = phone::parseBody(body);
    if (parsed.details) {
        // Names with markup, NUL or a right-to-left override reach the TV without them.
        fuzz::requireClean(*parsed.details);
        const QString name = parsed.details->value(QStringLiteral("name")).toString();
        (void)phone::replyJson(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
    }
    return 0;
}
