#include "remote/qr_code_item.h"

#include <QPainter>

namespace kivo {

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void QrCodeItem::setText(const QString& text) {
    if (text != _text) {
        _text = text;
        emit textChanged();
        update();
    }
}

void QrCodeItem::paint(QPainter* painter) {
    // Being built: a light square where the code goes.
    painter->fillRect(boundingRect(), Qt::white);
}

} // namespace kivo
