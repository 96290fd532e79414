#pragma once

#include <QList>
#include <QString>

namespace kivo {

// The names of one kind of catalogue item, in lower case, laid end to end in one text
// with a line break after each, so that finding a query in all of them is one pass of a
// substring search over contiguous memory rather than a call per name. A match never
// spans two names: a query holds no line break once matched.
class NameIndex {
public:
    NameIndex() = default;
    explicit NameIndex(const QStringList& names);

    qsizetype size() const { return _starts.size(); }
    // The rows whose name holds `query` (already in lower case), the first `limit` of
    // them, in order.
    QList<int> rowsContaining(const QString& query, int limit) const;

private:
    QString _text;
    QList<qsizetype> _starts; // where each name begins in _text
};

} // namespace kivo
