#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

namespace kivo {

// Draws the current text subtitle over the picture: white, weight 600, line
// height 1.3, centred at the bottom of the area left free by the paddings,
// with three soft black shadows so that it reads on any picture.
class SubtitleLayer : public QQuickPaintedItem {
    Q_OBJECT

public:
    SubtitleLayer(qreal pixelSize, QQuickItem* parent);

    qreal pixelSize() const { return _pixelSize; }
    void setText(const QString& text);
    void setBottomPadding(qreal padding);
    // Room kept free at the right (48 by default; more while a panel covers that side).
    void setRightPadding(qreal padding);

    void paint(QPainter* painter) override;

    // The look of one subtitle, drawn into an image of the given size; also
    // what the tests look at.
    static QImage render(const QString& text, qreal pixelSize, QSizeF size, qreal bottomPadding,
                         qreal devicePixelRatio = 1.0, qreal rightPadding = 48);

private:
    qreal _pixelSize;
    QString _text;
    qreal _bottomPadding = 40;
    qreal _rightPadding = 48;
};

} // namespace kivo
