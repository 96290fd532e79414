/*
 * Bridges mpv's frame output and Qt Quick's scene graph. mpv's update callback posts
 * videoFrameReady to the engine's thread, that signal asks the item for a repaint, and the scene
 * graph then calls the renderer, which has mpv draw into the framebuffer. The item and its
 * renderer share only the engine and the frame counter.
 */
#include "player/mpv_render_item.h"

#include "player/desktop_player.h"
#include "player/mpv_library.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <mpv/render.h>
#include <mpv/render_gl.h>

namespace kivo {

namespace {

// mpv asks for OpenGL functions by name through this; null, also given when no context is current,
// means not found.
void* procAddress(void*, const char* name) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Called by mpv on its own thread when a new frame is due: only post a queued call.
void onRenderUpdate(void* context) {
    QMetaObject::invokeMethod(static_cast<DesktopPlayer*>(context), &DesktopPlayer::videoFrameReady,
                              Qt::QueuedConnection);
}

} // namespace

// Lives on the render thread; the render context is made and freed there,
// before the engine can call mpv_terminate_destroy.
class MpvRenderer : public QQuickFramebufferObject::Renderer {
public:
    MpvRenderer(std::shared_ptr<QAtomicInt> frames, DesktopPlayer* engine)
        : _frames(std::move(frames)), _engine(engine) {}

    ~MpvRenderer() override {
        if (_context)
            mpv().render_context_free(_context);
    }

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override {
        // _context stays null after a failed creation, so another try follows whenever the
        // framebuffer is made anew, for example on a resize.
        if (!_context && _engine)
            _createContext();
        return new QOpenGLFramebufferObject(size);
    }

    void render() override {
        QOpenGLFramebufferObject* target = framebufferObject();
        if (_context) {
            mpv_opengl_fbo fbo{static_cast<int>(target->handle()), target->width(), target->height(), 0};
            int flipY = 0;
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            mpv().render_context_render(_context, params);
        } else {
            QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        }
        // Black frames count as well, so the count tells that the item was drawn, not that mpv has
        // a picture.
        _frames->fetchAndAddRelaxed(1);
        // mpv changes OpenGL state that the scene graph relies on for the rest of the frame.
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    void _createContext() {
        mpv_opengl_init_params glInit{&procAddress, nullptr};
        // With advanced control on, mpv would require mpv_render_context_update after each
        // callback; this code goes straight to a render.
        int advanced = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv().render_context_create(&_context, _engine->mpvHandle(), params) < 0) {
            // Null makes render() clear to black and the destructor skip the free.
            _context = nullptr;
            return;
        }
        mpv().render_context_set_update_callback(_context, &onRenderUpdate, _engine);
    }

    std::shared_ptr<QAtomicInt> _frames;
    DesktopPlayer* _engine;
    mpv_render_context* _context = nullptr;
};

MpvRenderItem::MpvRenderItem(DesktopPlayer* engine, QQuickItem* parent)
    : QQuickFramebufferObject(parent), _engine(engine) {
    if (engine)
        connect(engine, &DesktopPlayer::videoFrameReady, this, &QQuickItem::update);
}

QQuickFramebufferObject::Renderer* MpvRenderItem::createRenderer() const {
    // Runs on the render thread while the GUI thread is blocked: reading the engine is safe.
    return new MpvRenderer(_framesRendered, _engine.data());
}

} // namespace kivo
