#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QWindow>
#include <optional>

class QPropertyAnimation;

namespace kivo {

class MpvRenderItem;
class ScreenSaverInhibitor;
class SubtitleLayer;

// The video surface behind everything on the player screen: the engine's
// picture fitted and centred on black, and text subtitles drawn over it.
// It keeps the display awake while the engine plays and pauses the engine when
// the window is minimised (it never resumes by itself). It never takes focus.
class KivoVideoView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool controlsShown READ controlsShown WRITE setControlsShown NOTIFY controlsShownChanged)
    Q_PROPERTY(qreal subtitleBottomPadding READ subtitleBottomPadding WRITE setSubtitleBottomPadding NOTIFY
                   subtitleBottomPaddingChanged)
    Q_PROPERTY(qreal coveredBottom READ coveredBottom WRITE setCoveredBottom NOTIFY coveredChanged)
    Q_PROPERTY(qreal coveredRight READ coveredRight WRITE setCoveredRight NOTIFY coveredChanged)
    Q_PROPERTY(qreal subtitleRightPadding READ subtitleRightPadding WRITE setSubtitleRightPadding NOTIFY
                   subtitleRightPaddingChanged)
    Q_PROPERTY(qreal subtitlePixelSize READ subtitlePixelSize NOTIFY surfaceRebuilt)
    Q_PROPERTY(int surfaceBuilds READ surfaceBuilds NOTIFY surfaceRebuilt)

public:
    explicit KivoVideoView(QQuickItem* parent = nullptr);
    ~KivoVideoView() override;

    bool controlsShown() const { return _controlsShown; }
    void setControlsShown(bool shown);

    // What else the screen draws over the video, so that subtitles stay clear of it: the
    // height covered at the bottom while the bars are away (the next-episode prompt) and
    // the width covered at the right (an open panel).
    qreal coveredBottom() const { return _coveredBottom; }
    void setCoveredBottom(qreal height);
    qreal coveredRight() const { return _coveredRight; }
    void setCoveredRight(qreal width);

    // Bottom of the subtitle area: 190 with the controls shown, else 40, and above what
    // covers the bottom; animated over 150 ms.
    qreal subtitleBottomPadding() const { return _bottomPadding; }
    void setSubtitleBottomPadding(qreal padding);
    // Right of the subtitle area: 48, or left of what covers the right; animated as well.
    qreal subtitleRightPadding() const { return _rightPadding; }
    void setSubtitleRightPadding(qreal padding);

    qreal subtitlePixelSize() const;
    // How many times the subtitle surface was built anew after the first build.
    int surfaceBuilds() const { return _surfaceBuilds; }
    bool keepsDisplayAwake() const;
    int framesRendered() const;

signals:
    void controlsShownChanged();
    void subtitleBottomPaddingChanged();
    void subtitleRightPaddingChanged();
    void coveredChanged();
    void surfaceRebuilt();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void _onPlayer();
    void _buildSubtitles(double scale);
    void _onVisibility(QWindow::Visibility visibility);
    void _watchWindow(QQuickWindow* window);
    void _layoutChildren();
    // Moves the subtitle area to where nothing covers it.
    void _retarget();

    bool _controlsShown = false;
    qreal _bottomPadding = 40;
    qreal _rightPadding = 48;
    qreal _coveredBottom = 0;
    qreal _coveredRight = 0;
    std::optional<double> _scale;
    int _surfaceBuilds = 0;
    MpvRenderItem* _video = nullptr;
    SubtitleLayer* _subtitles = nullptr;
    QPropertyAnimation* _paddingAnimation = nullptr;
    QPropertyAnimation* _rightPaddingAnimation = nullptr;
    ScreenSaverInhibitor* _inhibitor = nullptr;
    QPointer<QQuickWindow> _window;
};

} // namespace kivo
