#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>
#include <memory>

namespace kivo {

class DesktopPlayer;

// Draws mpv's video into a framebuffer through the OpenGL render API. mpv
// scales the picture to fit with its aspect ratio kept, centred on black. With
// no libmpv engine (a fake one in screen tests) it stays black.
class MpvRenderItem : public QQuickFramebufferObject {
    Q_OBJECT

public:
    MpvRenderItem(DesktopPlayer* engine, QQuickItem* parent);

    Renderer* createRenderer() const override;

    // Frames drawn so far; the smoke test waits for the first ones.
    int framesRendered() const { return _framesRendered->loadRelaxed(); }

private:
    QPointer<DesktopPlayer> _engine;
    // Shared with the renderer, which may outlive the item by a frame.
    std::shared_ptr<QAtomicInt> _framesRendered = std::make_shared<QAtomicInt>(0);
};

} // namespace kivo
