#include "remote/qr_code_item.h"

#include <QPainter>
#include <algorithm>
#include <optional>
#include <qrcodegen.hpp>

namespace kivo {

namespace {

// The light margin scanners need around the code, in modules.
constexpr int kQuietZone = 4;

} // namespace

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString& text) {
    if (text != _text) {
        _text = text;
        emit textChanged();
        update();
    }
}

void QrCodeItem::paint(QPainter* painter) {
    const QRectF area = boundingRect();
    painter->fillRect(area, Qt::white);
    if (_text.isEmpty())
        return;
    const std::string utf8 = _text.toUtf8().toStdString();
    std::optional<qrcodegen::QrCode> code;
    try {
        code = qrcodegen::QrCode::encodeText(utf8.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
    } catch (const qrcodegen::data_too_long&) {
        return; // longer than any QR code holds: the light square stays
    }
    const int modules = code->getSize() + 2 * kQuietZone;
    // Whole pixels per module keep every edge sharp; what is left is spread evenly
    // around the code.
    const int side = static_cast<int>(std::min(area.width(), area.height()));
    const int unit = std::max(1, side / modules);
    const int drawn = unit * modules;
    const int left = static_cast<int>(area.x() + (area.width() - drawn) / 2);
    const int top = static_cast<int>(area.y() + (area.height() - drawn) / 2);
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < code->getSize(); ++y) {
        for (int x = 0; x < code->getSize(); ++x) {
            if (code->getModule(x, y))
                painter->fillRect(left + (kQuietZone + x) * unit, top + (kQuietZone + y) * unit, unit, unit,
                                  Qt::black);
        }
    }
}

} // namespace kivo
