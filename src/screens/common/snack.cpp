/*
 * Keeps one message and the timer that empties it again.
 */
#include "snack.h"

#include <QJSEngine>

namespace kivo {

Snack::Snack() {
    setClock(Clock::system());
}

Snack* Snack::instance() {
    static Snack* const snack = new Snack;
    return snack;
}

Snack* Snack::create(QQmlEngine*, QJSEngine*) {
    Snack* const snack = instance();
    // Without this the QML engine could delete the object that C++ shares.
    QJSEngine::setObjectOwnership(snack, QJSEngine::CppOwnership);
    return snack;
}

void Snack::setClock(Clock& clock) {
    _timer = clock.makeTimer([this] { _setText(QString()); });
    // The old timer is gone, so its message must go too.
    _setText(QString());
}

void Snack::show(const QString& text) {
    if (text.isEmpty())
        return;
    _timer->start(duration);
    _setText(text);
}

void Snack::_setText(const QString& text) {
    if (text == _text)
        return;
    _text = text;
    emit textChanged();
}

} // namespace kivo
