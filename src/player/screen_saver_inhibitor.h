#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace kivo {

// Keeps the display awake while active. Linux: the session bus's
// org.freedesktop.ScreenSaver Inhibit/UnInhibit (quietly nothing without a
// session bus or service). Windows: SetThreadExecutionState.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT

public:
    explicit ScreenSaverInhibitor(QObject* parent = nullptr);
    ~ScreenSaverInhibitor() override;

    void setActive(bool active);
    bool active() const { return _wanted; }

private:
    void _apply();

    bool _wanted = false;
    // Linux: the service's cookie while an inhibition is held; a call in
    // flight is answered before the next change is applied.
    std::optional<quint32> _cookie;
    bool _callPending = false;
    bool _held = false; // Windows
};

} // namespace kivo
