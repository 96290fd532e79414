#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <qcoro/qcorotask.h>

namespace kivo {

// The side of the player protocol that carries commands out. The desktop engine
// over libmpv implements it; screen tests put a fake engine in its place.
// Every event goes to the sink given at construction, on the UI thread.
class PlayerEngine : public QObject {
    Q_OBJECT

public:
    using EventSink = std::function<void(const QVariant& event)>;

    using QObject::QObject;
    ~PlayerEngine() override = default;

    virtual QCoro::Task<void> open(QVariantMap arguments) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> seekTo(qint64 ms) = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> selectTrack(QVariantMap arguments) = 0;
    virtual QCoro::Task<void> addSubtitle(QVariantMap arguments) = 0;
    virtual QCoro::Task<void> setSubtitleOffset(qint64 ms) = 0;
    virtual QCoro::Task<void> setSubtitleScale(double scale) = 0;

    // Read by the video surface.
    virtual double subtitleScale() const = 0;
    // The text subtitle line on screen now (empty when none); the video surface draws it.
    virtual QString subtitleText() const { return {}; }

signals:
    void subtitleTextChanged();
};

} // namespace kivo
