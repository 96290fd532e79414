/*
 * Paints subtitle text in white over three blurred black shadows, centred in its lines and
 * anchored to the bottom of the item. The setters store a value and request a repaint; paint then
 * passes the stored values to render, which builds the whole picture as an image from its
 * arguments alone. For each shadow, render draws the text into a small mask, blurs it with
 * blurAlpha and composes it, and the sharp text goes on last.
 */
#include "player/subtitle_layer.h"

#include <QFont>
#include <QPainter>
#include <QQuickWindow>
#include <QTextLayout>
#include <cmath>
#include <vector>

namespace kivo {

namespace {

constexpr qreal sidePadding = 48;
constexpr qreal lineHeight = 1.3;

struct Shadow {
    qreal blur;
    QPointF offset;
};
// A wide glow around the text, then two tighter shadows towards opposite corners, so the outline
// is darkened on all sides.
constexpr Shadow shadows[] = {{4, {0, 0}}, {2, {1.5, 1.5}}, {2, {-1.5, -1.5}}};

// Blurs the alpha channel with three box passes, close to a Gaussian of the
// given sigma (the usual reading of a shadow's blur radius: 0.57735 r + 0.5).
void blurAlpha(QImage& image, qreal sigma) {
    const int width = image.width();
    const int height = image.height();
    // Half the box width that gives three passes the wanted spread. For blur 4 at ratio 1, sigma
    // is about 2.81, the width 5.71 and the radius 3, so 7 pixels are averaged.
    const int radius = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)));
    std::vector<int> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * size_t(width) + size_t(x)] = qAlpha(line[x]);
    }
    std::vector<int> scratch(alpha.size());
    const auto pass = [&](bool horizontal) {
        const int outer = horizontal ? height : width;
        const int inner = horizontal ? width : height;
        for (int o = 0; o < outer; ++o) {
            const auto at = [&](int i) -> int& {
                // Positions beyond the edge repeat the edge pixel, so the divisor stays the same
                // along the whole line.
                const int clamped = std::clamp(i, 0, inner - 1);
                return horizontal ? alpha[size_t(o) * size_t(width) + size_t(clamped)]
                                  : alpha[size_t(clamped) * size_t(width) + size_t(o)];
            };
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += at(i);
            for (int i = 0; i < inner; ++i) {
                const size_t index = horizontal ? size_t(o) * size_t(width) + size_t(i)
                                                : size_t(i) * size_t(width) + size_t(o);
                scratch[index] = sum / (2 * radius + 1);
                // The running sum gains the pixel entering the window and loses the one leaving
                // it, so the cost per pixel does not grow with the radius. Writing to scratch
                // keeps the values still to be subtracted unchanged.
                sum += at(i + radius + 1) - at(i - radius);
            }
        }
        alpha.swap(scratch);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = alpha[size_t(y) * size_t(width) + size_t(x)];
            // Black stays valid in the premultiplied format at any alpha, so no scaling is needed.
            line[x] = qRgba(0, 0, 0, a);
        }
    }
}

// Lays the text out centred in lines of the given width, each line 1.3 × the
// font size high; returns the lines' total height.
qreal layOut(QTextLayout& layout, qreal width, qreal pixelSize) {
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // The step depends on the pixel size, not on the font's own line height: at 40 pixels each
    // line takes 52, and three lines take 156.
    const qreal step = pixelSize * lineHeight;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The glyphs sit in the middle of the taller line, as CSS-like line heights place them.
        line.setPosition(QPointF(0, y + (step - line.height()) / 2));
        y += step;
    }
    layout.endLayout();
    return y;
}

} // namespace

SubtitleLayer::SubtitleLayer(qreal pixelSize, QQuickItem* parent)
    : QQuickPaintedItem(parent), _pixelSize(pixelSize) {
    setAntialiasing(true);
}

void SubtitleLayer::setText(const QString& text) {
    if (text == _text)
        return;
    _text = text;
    update();
}

void SubtitleLayer::setBottomPadding(qreal padding) {
    if (qFuzzyCompare(padding, _bottomPadding))
        return;
    _bottomPadding = padding;
    update();
}

void SubtitleLayer::setRightPadding(qreal padding) {
    if (qFuzzyCompare(padding, _rightPadding))
        return;
    _rightPadding = padding;
    update();
}

void SubtitleLayer::paint(QPainter* painter) {
    if (_text.trimmed().isEmpty())
        return;
    // Rendering at the window's device pixel ratio keeps the text sharp on scaled displays;
    // without a window 1.0 is used.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    painter->drawImage(QRectF(QPointF(0, 0), size()),
                       render(_text, _pixelSize, size(), _bottomPadding, ratio, _rightPadding));
}

QImage SubtitleLayer::render(const QString& text, qreal pixelSize, QSizeF size, qreal bottomPadding,
                             qreal devicePixelRatio, qreal rightPadding) {
    QImage image((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    // An empty size gives a null image, which could not be painted on.
    if (image.isNull() || text.trimmed().isEmpty())
        return image;

    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::DemiBold);
    // mpv hands over lines separated by '\n'; QTextLayout wants line separators.
    QTextLayout layout(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), font);
    // sidePadding is the left margin and rightPadding alone makes the right one: 1920 wide with a
    // right padding of 48 leaves 1824. The minimum of 1 keeps the line width positive in a very
    // narrow item.
    const qreal width = std::max<qreal>(1, size.width() - sidePadding - rightPadding);
    const qreal height = layOut(layout, width, pixelSize);
    // The block grows upwards from the bottom padding: with height 1080, padding 60 and two lines
    // of 52, the text starts at 916.
    const QPointF origin(sidePadding, size.height() - bottomPadding - height);

    // Only the text's neighbourhood is blurred, not the whole screen.
    const QRectF area = layout.boundingRect().translated(origin).adjusted(-16, -16, 16, 16);
    for (const Shadow& shadow : shadows) {
        QImage mask((area.size() * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(devicePixelRatio);
        mask.fill(Qt::transparent);
        {
            // The inner scope ends this painter before blurAlpha reads and writes the mask's
            // pixels directly.
            QPainter painter(&mask);
            painter.setPen(Qt::black);
            layout.draw(&painter, origin - area.topLeft() + shadow.offset);
        }
        // The mask is in device pixels, so sigma is scaled by the ratio to keep the shadow's
        // apparent size.
        blurAlpha(mask, (0.57735 * shadow.blur + 0.5) * devicePixelRatio);
        QPainter painter(&image);
        painter.drawImage(area.topLeft(), mask);
    }
    // The loop's painters have ended by now, as an image can have only one active painter. Drawing
    // the text last keeps the shadows beneath it.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::white);
    layout.draw(&painter, origin);
    return image;
}

} // namespace kivo
