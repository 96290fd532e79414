// Downloaded subtitle files: any bytes decode to text (UTF-8 when the whole file is
// well-formed UTF-8, Windows-1256 otherwise), and well-formed UTF-8 comes back unchanged.
#include "fuzz_input.h"
#include "subtitles/opensubtitles_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = kivo::OpenSubtitlesService::decodeSubtitleBytesSmart(bytes);
    (void)text;
    return 0;
}
