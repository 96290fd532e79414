/*
 * Draws the engine's picture with a subtitle layer above it and adapts both to what the player
 * reports. KivoPlayer::changed() leads to _onPlayer, which updates the screen saver inhibitor and
 * replaces the subtitle layer if the text scale differs; the text itself comes straight from the
 * engine. Changes to the controls or covered areas go through _retarget, whose animations write
 * the paddings through the property setters, which pass them to the layer. The view's fields hold
 * the current paddings, so they outlive any one layer.
 */
#include "player/kivo_video_view.h"

#include "player/desktop_player.h"
#include "player/kivo_player.h"
#include "player/mpv_render_item.h"
#include "player/screen_saver_inhibitor.h"
#include "player/subtitle_layer.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQuickWindow>
#include <algorithm>

namespace kivo {

namespace {
constexpr qreal subtitleFontSize = 34;
constexpr qreal paddingWithControls = 190;
// This and sidePadding match the initial _bottomPadding and _rightPadding in the header; if they
// differed, the first _retarget would start a slide although nothing was covered.
constexpr qreal paddingWithoutControls = 40;
constexpr qreal sidePadding = 48;
// Between the subtitle and something that covers the video beside or below it.
constexpr qreal coverGap = 16;
constexpr int paddingAnimationMs = 150;
} // namespace

KivoVideoView::KivoVideoView(QQuickItem* parent) : QQuickItem(parent) {
    setActiveFocusOnTab(false);
    setFlag(ItemIsFocusScope, false);
    setAcceptedMouseButtons(Qt::NoButton);

    KivoPlayer& player = KivoPlayer::instance();
    PlayerEngine* engine = player.engine();
    // The cast gives null for an engine that is not a DesktopPlayer, such as one from
    // setEngineFactory. Created before the subtitle layer, the picture is the earlier sibling and
    // is painted beneath it.
    _video = new MpvRenderItem(qobject_cast<DesktopPlayer*>(engine), this);
    _video->setActiveFocusOnTab(false);
    _inhibitor = new ScreenSaverInhibitor(this);
    // The animation finds its setter by this name, so it must match the Q_PROPERTY in the header.
    _paddingAnimation = new QPropertyAnimation(this, "subtitleBottomPadding", this);
    _paddingAnimation->setDuration(paddingAnimationMs);
    _rightPaddingAnimation = new QPropertyAnimation(this, "subtitleRightPadding", this);
    _rightPaddingAnimation->setDuration(paddingAnimationMs);

    connect(&player, &KivoPlayer::changed, this, &KivoVideoView::_onPlayer);
    connect(engine, &PlayerEngine::subtitleTextChanged, this, [this, engine] {
        if (_subtitles)
            _subtitles->setText(engine->subtitleText());
    });
    // Merely losing focus (ApplicationInactive) does not pause. The returned task can be dropped
    // because a QCoro coroutine starts running when called.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)
            KivoPlayer::instance().pause();
    });
    // Needs the inhibitor made above; this first call also builds the first subtitle layer.
    _onPlayer();
    // Made with a parent already in a window: the scene change came before this class existed.
    _watchWindow(window());
}

KivoVideoView::~KivoVideoView() = default;

void KivoVideoView::_watchWindow(QQuickWindow* window) {
    // Drops the previous window's connections, so that a window the view has left can no longer
    // pause playback.
    if (_window)
        disconnect(_window, nullptr, this, nullptr);
    _window = window;
    if (_window)
        connect(_window, &QWindow::visibilityChanged, this, &KivoVideoView::_onVisibility);
}

void KivoVideoView::setControlsShown(bool shown) {
    if (shown == _controlsShown)
        return;
    _controlsShown = shown;
    _retarget();
    emit controlsShownChanged();
}

void KivoVideoView::setCoveredBottom(qreal height) {
    if (qFuzzyCompare(height, _coveredBottom))
        return;
    _coveredBottom = height;
    _retarget();
    emit coveredChanged();
}

void KivoVideoView::setCoveredRight(qreal width) {
    if (qFuzzyCompare(width, _coveredRight))
        return;
    _coveredRight = width;
    _retarget();
    emit coveredChanged();
}

void KivoVideoView::_retarget() {
    const auto animate = [](QPropertyAnimation* animation, qreal from, qreal to) {
        // Already heading there: restarting would stretch the slide, for instance when only the
        // other edge's cover changed.
        if (animation->state() == QAbstractAnimation::Running &&
            qFuzzyCompare(animation->endValue().toReal(), to))
            return;
        // Stops before comparing, since an animation still running towards an older target would
        // move the padding away again. A new one starts from the current padding, so a reversal
        // midway does not jump.
        animation->stop();
        if (qFuzzyCompare(from, to))
            return;
        animation->setStartValue(from);
        animation->setEndValue(to);
        animation->start();
    };
    // With the controls shown, a cover of 200 gives max(190, 216) = 216; with them hidden, a cover
    // of 20 gives max(40, 36) = 40.
    const qreal bottom = std::max(_controlsShown ? paddingWithControls : paddingWithoutControls,
                                  _coveredBottom > 0 ? _coveredBottom + coverGap : 0);
    animate(_paddingAnimation, _bottomPadding, bottom);
    animate(_rightPaddingAnimation, _rightPadding,
            std::max(sidePadding, _coveredRight > 0 ? _coveredRight + coverGap : 0));
}

void KivoVideoView::setSubtitleBottomPadding(qreal padding) {
    if (qFuzzyCompare(padding, _bottomPadding))
        return;
    _bottomPadding = padding;
    if (_subtitles)
        _subtitles->setBottomPadding(padding);
    emit subtitleBottomPaddingChanged();
}

void KivoVideoView::setSubtitleRightPadding(qreal padding) {
    if (qFuzzyCompare(padding, _rightPadding))
        return;
    _rightPadding = padding;
    if (_subtitles)
        _subtitles->setRightPadding(padding);
    emit subtitleRightPaddingChanged();
}

qreal KivoVideoView::subtitlePixelSize() const {
    return _subtitles ? _subtitles->pixelSize() : subtitleFontSize;
}

bool KivoVideoView::keepsDisplayAwake() const {
    return _inhibitor->active();
}

int KivoVideoView::framesRendered() const {
    return _video->framesRendered();
}

void KivoVideoView::_onPlayer() {
    KivoPlayer& player = KivoPlayer::instance();
    const double scale = player.engine()->subtitleScale();
    // changed() also follows reports that leave the scale alone, so the layer is rebuilt only for
    // a different value. The first build finds _scale empty and is not counted as a rebuild.
    if (!_scale || *_scale != scale) {
        const bool rebuild = _scale.has_value();
        _scale = scale;
        _buildSubtitles(scale);
        if (rebuild) {
            ++_surfaceBuilds;
            emit surfaceRebuilt();
        }
    }
    _inhibitor->setActive(player.playing());
}

// A new scale builds the subtitle surface anew, so that the new text size takes effect at once.
void KivoVideoView::_buildSubtitles(double scale) {
    // Null on the first build. The new layer knows nothing of the old one, so paddings, text and
    // size are handed over again; a scale of 1.5 gives 34 * 1.5 = 51 pixels.
    delete _subtitles;
    _subtitles = new SubtitleLayer(subtitleFontSize * scale, this);
    _subtitles->setBottomPadding(_bottomPadding);
    _subtitles->setRightPadding(_rightPadding);
    _subtitles->setText(KivoPlayer::instance().engine()->subtitleText());
    _layoutChildren();
}

void KivoVideoView::_layoutChildren() {
    for (QQuickItem* child : {static_cast<QQuickItem*>(_video), static_cast<QQuickItem*>(_subtitles)}) {
        if (!child)
            continue;
        child->setPosition(QPointF(0, 0));
        child->setSize(size());
    }
}

void KivoVideoView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    _layoutChildren();
}

void KivoVideoView::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // The window is null when the item leaves its scene; _watchWindow then only disconnects.
    if (change == ItemSceneChange)
        _watchWindow(value.window);
}

// Minimised: pause; coming back does not resume by itself.
void KivoVideoView::_onVisibility(QWindow::Visibility visibility) {
    if (visibility == QWindow::Minimized || visibility == QWindow::Hidden)
        KivoPlayer::instance().pause();
}

} // namespace kivo
