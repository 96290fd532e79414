#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// Where each list was scrolled to, by a key naming the list and its category
// ("live-3", "lib-movie-0"), for as long as the shell lives: a category revisited, or a
// page left through the rail and opened again, shows its list where the user left it.
class ScrollMemory : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;

    // The remembered offset from the top of the list's content; 0 when none.
    Q_INVOKABLE double position(const QString& key) const { return _positions.value(key, 0.0); }
    Q_INVOKABLE void remember(const QString& key, double offset);

private:
    QHash<QString, double> _positions;
};

} // namespace kivo
