// XMLTV times ("20240301183000 +0100") to UTC milliseconds, from UTF-8 bytes or UTF-16 text.
#include "data/xmltv_parser.h"

namespace kivo {

namespace {

// Rounds towards minus infinity, where C++ division drops the fraction: -1 / 12 is 0, but
// floorDiv(-1, 12) is -1. Month 0 and years before 0 depend on that.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the very end, where it shifts no later month.
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    // Day of the March-based year, from 0: 1 March gives 2 / 5 + 0 = 0, and 1 January, as month
    // 10, gives 1532 / 5 = 306.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days. For 1970-01-01, era is 4 and doe 135080, together
    // 719468, so the result is 0.
    return era * 146097 + doe - 719468;
}

bool isSpaceUnit(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isSpaceUnit(char16_t c) {
    return QChar(c).isSpace();
}
int unitValue(char c) {
    return static_cast<unsigned char>(c);
}
int unitValue(char16_t c) {
    return c;
}

// A decimal integer as a strict integer parse reads it: an optional sign, then digits only.
template <typename View> std::optional<int> readInt(View s) {
    if (s.empty())
        return std::nullopt;
    bool negative = false;
    // A sign takes up one of the field's places: a month of "-1" is read as -1 and rolls back,
    // while a sign alone is refused.
    if (unitValue(s[0]) == '+' || unitValue(s[0]) == '-') {
        negative = unitValue(s[0]) == '-';
        s = s.substr(1);
        if (s.empty())
            return std::nullopt;
    }
    int value = 0;
    for (size_t i = 0; i < size_t(s.size()); ++i) {
        const int u = unitValue(s[i]);
        if (u < '0' || u > '9')
            return std::nullopt;
        // Cannot overflow, as the fields passed in have at most four characters.
        value = value * 10 + (u - '0');
    }
    return negative ? -value : value;
}

bool isDigitUnit(int u) {
    return u >= '0' && u <= '9';
}

// Takes the first word as the date and the second as the zone; further words are ignored.
template <typename View> std::optional<qint64> parseTime(View text) {
    size_t from = 0;
    size_t to = size_t(text.size());
    while (from < to && isSpaceUnit(text[from]))
        ++from;
    while (to > from && isSpaceUnit(text[to - 1]))
        --to;
    size_t end = from;
    while (end < to && !isSpaceUnit(text[end]))
        ++end;
    const View d = text.substr(from, end - from);
    // Twelve characters reach the minutes. Seconds are read only when both their digits are there,
    // and otherwise count as 0.
    if (d.size() < 12)
        return std::nullopt;
    const auto year = readInt(d.substr(0, 4));
    const auto month = readInt(d.substr(4, 2));
    const auto day = readInt(d.substr(6, 2));
    const auto hour = readInt(d.substr(8, 2));
    const auto minute = readInt(d.substr(10, 2));
    const auto second = d.size() >= 14 ? readInt(d.substr(12, 2)) : std::optional<int>(0);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;

    // Out-of-range parts roll over as in calendar arithmetic (month 13 is next January).
    const qint64 months = qint64(*month) - 1;
    // Month 13 gives months 12 and years 1, so January of the next year; month 0 gives -1 and -1,
    // so December of the year before.
    const qint64 years = floorDiv(months, 12);
    // The day is added to the first of the month, so 31 April becomes 1 May.
    const qint64 days = daysFromCivil(*year + years, months - years * 12 + 1, 1) + (*day - 1);
    qint64 seconds = ((days * 24 + *hour) * 60 + *minute) * 60 + *second;

    size_t zoneStart = end;
    while (zoneStart < to && isSpaceUnit(text[zoneStart]))
        ++zoneStart;
    size_t zoneEnd = zoneStart;
    while (zoneEnd < to && !isSpaceUnit(text[zoneEnd]))
        ++zoneEnd;
    const View zone = text.substr(zoneStart, zoneEnd - zoneStart);
    // ^([+-])(\d{2}):?(\d{2})$
    const bool colon = zone.size() == 6 && unitValue(zone[3]) == ':';
    // A zone of another form, or none, leaves the time as UTC.
    if (zone.size() == 5 || colon) {
        const int sign = unitValue(zone[0]);
        const int h1 = unitValue(zone[1]), h2 = unitValue(zone[2]);
        const int m1 = unitValue(zone[colon ? 4 : 3]), m2 = unitValue(zone[colon ? 5 : 4]);
        if ((sign == '+' || sign == '-') && isDigitUnit(h1) && isDigitUnit(h2) && isDigitUnit(m1) &&
            isDigitUnit(m2)) {
            const qint64 offset =
                (qint64((h1 - '0') * 10 + (h2 - '0')) * 60 + (m1 - '0') * 10 + (m2 - '0')) * 60;
            // Local time east of Greenwich is ahead of UTC: 18:30 +0100 becomes 17:30.
            seconds += sign == '-' ? offset : -offset;
        }
    }
    return seconds * 1000;
}

} // namespace

std::optional<qint64> XmltvParser::parseTimeUtcMs(std::string_view utf8) {
    for (const char c : utf8) {
        // A single byte cannot tell such white space, so the whole text goes through the UTF-16
        // overload; plain ASCII is parsed in place without a copy.
        if (static_cast<unsigned char>(c) >= 0x80) // non-ASCII white space counts too
            return parseTimeUtcMs(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }
    return parseTime(utf8);
}

std::optional<qint64> XmltvParser::parseTimeUtcMs(QStringView text) {
    return parseTime(std::u16string_view(text.utf16(), size_t(text.size())));
}

} // namespace kivo
