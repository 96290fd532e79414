#pragma once

#include "base/clock.h"
#include "screens/common/scroll_memory.h"
#include "state/app_state.h"
#include "ui/rail_model.h"
#include "ui/remote_keys.h"
#include "ui/screen_controller.h"

#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

namespace kivo {

// The shell's rules: which page the rail shows, and where Back goes. Back walks from a
// page to the rail button of the current page, from the rail to "Leave Kivo Player?",
// and from the open dialog back to the rail without an answer; only "Leave" ends the
// application. The view tells it where the focus is (`railFocused`) and follows its
// requests (`focusRailButton`, `exitDialogOpen`, `exitRequested`). While the shell lives,
// what is on now and next moves on with the clock on every page that shows it.
class ShellController : public ScreenController, public RemoteKeyReceiver, public BackHandler {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(kivo::RemoteKeyReceiver kivo::BackHandler)
    // The rail's rows, and the row and page shown with its file and kind.
    Q_PROPERTY(kivo::RailModel* rail READ rail CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(kivo::Route::Id currentPage READ currentPage NOTIFY currentIndexChanged)
    Q_PROPERTY(QUrl pageSource READ pageSource NOTIFY currentIndexChanged)
    Q_PROPERTY(QString pageKind READ pageKind NOTIFY currentIndexChanged)
    Q_PROPERTY(bool railFocused READ railFocused WRITE setRailFocused NOTIFY railFocusedChanged)
    Q_PROPERTY(bool exitDialogOpen READ exitDialogOpen NOTIFY exitDialogOpenChanged)
    // The pages' scroll positions per category, kept while the shell lives.
    Q_PROPERTY(kivo::ScrollMemory* scrollMemory READ scrollMemory CONSTANT)
public:
    // The page shown first.
    static constexpr RouteId firstPage = RouteId::Home;
    // A programme that ends gives way to the next one within this.
    static constexpr std::chrono::milliseconds nowNextInterval{30000};

    explicit ShellController(QObject* parent = nullptr);
    ~ShellController() override;

    // Tests move time by hand; the view runs on real time.
    void setClock(Clock& clock);

    RailModel* rail() { return &_rail; }
    int currentIndex() const { return _currentIndex; }
    RouteId currentPage() const { return _rail.at(_currentIndex).id; }
    QUrl pageSource() const { return _rail.at(_currentIndex).source; }
    QString pageKind() const { return _rail.at(_currentIndex).kind; }
    bool railFocused() const { return _railFocused; }
    void setRailFocused(bool value);
    bool exitDialogOpen() const { return _exitDialogOpen; }
    ScrollMemory* scrollMemory() { return &_scrollMemory; }

    // A rail button gained focus or was tapped: its page is shown at once.
    Q_INVOKABLE void showPage(int index);
    // Every Back request that reaches the shell: its route never pops.
    Q_INVOKABLE void back();
    bool handleBack() override {
        back();
        return true;
    }
    // The dialog's buttons: "Stay" (false) or "Leave" (true).
    Q_INVOKABLE void answerExit(bool leave);
    // A click outside the dialog closes it without an answer.
    Q_INVOKABLE void dismissExit();

    // Back arrives here as a key when the focus lies inside the shell.
    bool remoteKey(RemoteKey key, KeyPhase phase) override;

signals:
    void currentIndexChanged();
    void railFocusedChanged();
    void exitDialogOpenChanged();
    // The view moves the focus to this rail button.
    void focusRailButton(int index);
    // The user chose to leave: the view closes the application.
    void exitRequested();

private:
    void _setExitDialogOpen(bool open);

    std::unique_ptr<ClockTimer> _nowNextTimer;
    RailModel _rail{this};
    int _currentIndex = _rail.rowOf(firstPage);
    bool _railFocused = false;
    bool _exitDialogOpen = false;
    ScrollMemory _scrollMemory;
};

} // namespace kivo
