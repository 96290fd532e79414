#pragma once

#include "base/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace kivo {

// The short message that confirms a favourite change ("Added to favorites"): one for
// the whole window, drawn above every route, gone after two seconds. Pages and details
// screens show it through Snack::instance() or `Snack.show(text)` in QML.
class Snack : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    static constexpr std::chrono::milliseconds duration{2000};

    static Snack* instance();
    static Snack* create(QQmlEngine*, QJSEngine*);

    QString text() const { return _text; }
    // A new message replaces the one shown and runs its own two seconds.
    Q_INVOKABLE void show(const QString& text);
    // Tests move time by hand; the window runs on real time.
    void setClock(Clock& clock);

signals:
    void textChanged();

private:
    Snack();
    void _setText(const QString& text);

    std::unique_ptr<ClockTimer> _timer;
    QString _text;
};

} // namespace kivo
