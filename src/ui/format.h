#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

namespace kivo {

// Short texts for times and catalogue names, shared by the player and the browsing
// screens so that the same value reads the same everywhere.

// 0:09, 12:05, 1:02:03; negative durations get a leading "-"; fractions of a second are dropped.
QString formatDuration(std::chrono::milliseconds d);
// HH:MM in the date-time's own time zone (guide times are local).
QString formatClock(const QDateTime& t);

struct TagSplit {
    std::optional<QString> tag;
    QString rest;
    bool operator==(const TagSplit&) const = default;
};
// A provider's leading language or quality tag ("EN - The Movie", "4K|Title") split from the title.
TagSplit splitTag(const QString& name);
// S01E02; numbers past two digits are written in full.
QString episodeCode(qint64 season, qint64 episode);

// The helpers as a QML singleton: Format.formatDuration(ms) and friends.
class Format : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Durations reach QML as milliseconds (the player's unit).
    Q_INVOKABLE QString formatDuration(double milliseconds) const;
    Q_INVOKABLE QString formatClock(const QDateTime& t) const;
    // {"tag": text or null, "rest": text}
    Q_INVOKABLE QVariantMap splitTag(const QString& name) const;
    Q_INVOKABLE QString episodeCode(qint64 season, qint64 episode) const;
};

} // namespace kivo
