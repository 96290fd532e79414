#include "data/control_characters.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivo {

namespace {

// The first unit that is dropped, or `end`. Most texts are printable ASCII, passed over
// eight units at a time.
const char16_t* firstDropped(const char16_t* p, const char16_t* end) {
    while (p < end) {
#if defined(__SSE2__)
        const __m128i space = _mm_set1_epi16(0x20);
        const __m128i tilde = _mm_set1_epi16(0x7E);
        for (; end - p >= 8; p += 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Signed compares: units from U+8000 on count as below the space, and get the
            // closer look with everything else outside " " to "~".
            const __m128i outside =
                _mm_or_si128(_mm_cmplt_epi16(units, space), _mm_cmpgt_epi16(units, tilde));
            if (_mm_movemask_epi8(outside) != 0)
                break;
        }
#endif
        // The eight units that held something else, one by one.
        for (const char16_t* stop = std::min(p + 8, end); p < stop; ++p) {
            if (isDroppedControl(*p))
                return p;
        }
    }
    return end;
}

} // namespace

QString dropControlCharacters(QString text) {
    const auto* begin = reinterpret_cast<const char16_t*>(text.constData());
    const auto* end = begin + text.size();
    const char16_t* dropped = firstDropped(begin, end);
    if (dropped == end)
        return text;
    QString kept;
    kept.reserve(text.size() - 1);
    kept.append(QStringView(begin, dropped));
    for (const char16_t* p = dropped + 1; p < end; ++p) {
        if (!isDroppedControl(*p))
            kept.append(QChar(*p));
    }
    return kept;
}

} // namespace kivo
