#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kivo {

// The application's colours: a dark theme with the amber accent. QML reads it as the
// singleton Theme; the colours are fixed for the whole run.
class KivoTheme : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor onAccent MEMBER onAccent CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor raised MEMBER raised CONSTANT)
    Q_PROPERTY(QColor rail MEMBER rail CONSTANT)
    Q_PROPERTY(QColor text MEMBER text CONSTANT)
    Q_PROPERTY(QColor muted MEMBER muted CONSTANT)
    Q_PROPERTY(QColor fieldOutline MEMBER fieldOutline CONSTANT)
    Q_PROPERTY(QColor pillOutline MEMBER pillOutline CONSTANT)
    Q_PROPERTY(QColor focusOutline MEMBER focusOutline CONSTANT)
    Q_PROPERTY(int fieldRadius MEMBER fieldRadius CONSTANT)
public:
    using QObject::QObject;
    static KivoTheme* create(QQmlEngine*, QJSEngine*);

    QColor accent{0xF5, 0xA5, 0x24};     // primary and secondary colour, progress indicators
    QColor onAccent{0x0B, 0x0F, 0x17};   // text and icons on the accent
    QColor background{0x0B, 0x0F, 0x17}; // page background
    QColor surface{0x14, 0x1B, 0x27};    // tiles, filled text fields
    QColor raised{0x1B, 0x24, 0x33};     // focused tile, current selection without focus, placeholders
    QColor rail{0x0E, 0x13, 0x1D};       // navigation rail and dialogs
    QColor text{0xE8, 0xEC, 0xF2};       // body and display text
    QColor muted{0x9A, 0xA4, 0xB2};      // secondary information, field labels
    QColor fieldOutline{0x1A, 0x21, 0x30};
    QColor pillOutline{0x3A, 0x44, 0x58};
    QColor focusOutline{0xFF, 0xFF, 0xFF};
    int fieldRadius = 12;
};

// The application theme, built once by the application root (the Theme singleton).
KivoTheme* buildKivoTheme();

} // namespace kivo
