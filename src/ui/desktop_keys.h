#pragma once

#include <QQuickItem>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// Wraps the whole interface and sees every key event that the focused element and its
// ancestors left alone: an arrow moves the focus to the nearest tile in its direction,
// Back (the Back key, Escape, Backspace outside a text field) asks the navigator to go
// back, F11 toggles full screen.
// It is a focus scope only so that keys still arrive while no tile holds focus.
class DesktopKeys : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit DesktopKeys(QQuickItem* parent = nullptr);

    // Whether the focused element is a text field or lies inside one.
    Q_INVOKABLE bool typing() const;
    Q_INVOKABLE void toggleFullScreen();

signals:
    // Back: the root navigator pops its top route, which may refuse.
    void back();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWindow::Visibility _beforeFullScreen = QWindow::Maximized;
};

} // namespace kivo
