/*
 * Joins the lowercased names into one searchable text and turns the offset of each hit back into
 * the row of the name that holds it.
 */
#include "name_index.h"

#include <algorithm>

namespace kivo {

NameIndex::NameIndex(const QStringList& names) {
    qsizetype length = 0;
    for (const QString& name : names)
        length += name.size() + 1;
    _text.reserve(length);
    _starts.reserve(names.size());
    for (const QString& name : names) {
        _starts.append(_text.size());
        const qsizetype start = _text.size();
        _text += name.toLower();
        // A line break inside a name would let a query match across two of them.
        std::replace(_text.begin() + start, _text.end(), QChar(u'\n'), QChar(u' '));
        _text += QChar(u'\n');
    }
}

QList<int> NameIndex::rowsContaining(const QString& query, int limit) const {
    QList<int> rows;
    if (query.isEmpty() || query.contains(QChar(u'\n')))
        return rows;
    qsizetype from = 0;
    while (rows.size() < limit) {
        const qsizetype at = _text.indexOf(query, from);
        if (at < 0)
            break;
        // The name holding the hit is the last one that starts at or before it. For "ab" and "cd"
        // the starts are 0 and 3, so a hit at 4 gives row 1.
        const auto next = std::upper_bound(_starts.begin(), _starts.end(), at);
        rows.append(static_cast<int>(next - _starts.begin() - 1));
        if (next == _starts.end())
            break;
        from = *next; // one match per name
    }
    return rows;
}

} // namespace kivo
