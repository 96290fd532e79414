#pragma once

#include "base/clock.h"
#include "data/iptv_models.h"
#include "state/app_state.h"
#include "ui/route.h"
#include "ui/screen_controller.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

class PhoneSetupServer;

// The add-account screen's rules: five tabs (Xtream Codes, M3U link, free channels, from
// phone, portal), eight typed texts edited one at a time with Next and Done walking them and
// finally signing in, the checks and their messages, and the phone setup server while
// the phone tab is open. Every way ends in AppState::addProfile; a failure stores
// nothing and keeps every typed text.
class LoginController : public ScreenController, public BackHandler {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(kivo::BackHandler)
    Q_PROPERTY(kivo::LoginController::Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QVariantList visibleFields READ visibleFieldList NOTIFY modeChanged)
    Q_PROPERTY(int editing READ editing NOTIFY editingChanged)
    Q_PROPERTY(QStringList texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(QStringList shownTexts READ shownTexts NOTIFY textsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // While a check runs: which part of the account it waits for ("Loading the movie list…").
    Q_PROPERTY(QString progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool phoneStarting READ phoneStarting NOTIFY phoneChanged)
    Q_PROPERTY(QString phoneUrl READ phoneUrl NOTIFY phoneChanged)
    Q_PROPERTY(QVariantList freeLists READ freeLists CONSTANT)
    // The first screen of the application: Back there asks "Leave Kivo Player?".
    Q_PROPERTY(bool firstRun READ firstRun WRITE setFirstRun NOTIFY firstRunChanged)
    Q_PROPERTY(bool exitDialogOpen READ exitDialogOpen NOTIFY exitDialogOpenChanged)
public:
    enum Field {
        NameField,
        ServerField,
        UsernameField,
        PasswordField,
        M3uField,
        EpgField,
        PortalField,
        MacField,
        FieldCount
    };
    Q_ENUM(Field)
    // PortalMode: a middleware portal by its address and the device's MAC address.
    enum Mode { XtreamMode, M3uMode, FreeMode, PhoneMode, PortalMode };
    Q_ENUM(Mode)
    static constexpr std::chrono::milliseconds phoneCloseDelay{800};

    explicit LoginController(QObject* parent = nullptr);
    ~LoginController() override;

    // Tests run the phone path's closing delay on a manual clock.
    void setClock(Clock& clock) { _clock = &clock; }

    Mode mode() const { return _mode; }
    QList<Field> visibleFields() const;
    QVariantList visibleFieldList() const;
    int editing() const { return _editing; }
    QStringList texts() const;
    QString text(Field field) const { return _texts.at(field); }
    // What the rows show: each text, one "•" per character for a masked field.
    QStringList shownTexts() const;
    bool busy() const { return _busy; }
    QString error() const { return _error.value_or(QString()); }
    QString progress() const { return _progress; }
    bool phoneStarting() const { return _phoneStarting; }
    QString phoneUrl() const { return _phoneUrl.value_or(QString()); }
    bool phoneRunning() const { return _phoneServer != nullptr; }
    QVariantList freeLists() const;
    bool firstRun() const { return _firstRun; }
    void setFirstRun(bool value);
    bool exitDialogOpen() const { return _exitDialogOpen; }

    Q_INVOKABLE static QString label(int field);
    Q_INVOKABLE static bool masked(int field) { return field == PasswordField; }
    QString shownText(int field) const;
    Q_INVOKABLE bool isLastField(int field) const;
    Q_INVOKABLE void setText(int field, const QString& text);

    Q_INVOKABLE void setMode(kivo::LoginController::Mode mode);
    Q_INVOKABLE void startEditing(int field);
    Q_INVOKABLE void endEditing();
    // Next or Done in the open box: the next visible field, or after the last one, sign in.
    Q_INVOKABLE void nextField(int field);
    // Back: while a box is open it closes the box and the screen stays; on the first
    // screen, with nothing open, it asks to leave the application (and closes the question).
    Q_INVOKABLE bool handleBack() override;
    // The question's buttons: "Stay" (false) or "Leave" (true); a click beside it stays.
    Q_INVOKABLE void answerExit(bool leave);
    Q_INVOKABLE void submit();
    // Back while the screen checks an account or loads a free list: the check is given
    // up (nothing is stored, whenever its answer comes) and every typed text stays.
    // False when no check of the screen's own runs.
    Q_INVOKABLE bool cancelCheck();
    Q_INVOKABLE void addFree(int index);
    // The screen goes: the phone server stops and late answers are refused.
    Q_INVOKABLE void close();

    // The phone tab's submit handler: none on success, otherwise the phone's message.
    QCoro::Task<std::optional<QString>> _fromPhone(QVariantMap details);

signals:
    void modeChanged();
    void editingChanged();
    void textsChanged();
    void busyChanged();
    void errorChanged();
    void progressChanged();
    void phoneChanged();
    // The box of this field was closed: its row takes the focus back.
    void editingEnded(int field);
    // An account was added: a pushed screen leaves.
    void finished();
    void firstRunChanged();
    void exitDialogOpenChanged();
    // "Leave" on the first screen: the application ends.
    void exitRequested();

private:
    void _setError(std::optional<QString> error);
    void _setBusy(bool busy);
    void _setProgress(const QString& progress);
    QCoro::Task<void> _check(IptvProfile profile, bool freeList);
    QCoro::Task<void> _startPhone();
    void _stopPhone();

    Clock* _clock = &Clock::system();
    Mode _mode = XtreamMode;
    std::array<QString, FieldCount> _texts;
    int _editing = -1;
    bool _busy = false;
    std::optional<QString> _error;
    QString _progress;
    // Whether the running check of the screen's own is still wanted; shared with it.
    std::shared_ptr<bool> _checkWanted;
    bool _closed = false;
    bool _firstRun = false;
    bool _exitDialogOpen = false;
    bool _phoneStarting = false;
    std::unique_ptr<PhoneSetupServer> _phoneServer;
    std::optional<QString> _phoneUrl;
    std::unique_ptr<ClockTimer> _closeTimer;
};

} // namespace kivo
