/*
 * Brings what the system has been asked to do in line with what the caller wants. setActive
 * records the wish and _apply compares it with what is held, sending a request only when they
 * differ. On Linux the answer arrives later and runs _apply again, so a wish changed in between is
 * not lost.
 */
#include "player/screen_saver_inhibitor.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace kivo {

namespace {
#ifndef Q_OS_WIN
const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString interface = QStringLiteral("org.freedesktop.ScreenSaver");
#endif
} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject* parent) : QObject(parent) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
#ifdef Q_OS_WIN
    if (_held)
        SetThreadExecutionState(ES_CONTINUOUS);
#else
    // Without an answer to wait for, the service also lifts the inhibition when our bus connection closes.
    if (_cookie) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected())
            bus.call(QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("UnInhibit"))
                         << *_cookie,
                     QDBus::NoBlock);
    }
#endif
}

void ScreenSaverInhibitor::setActive(bool active) {
    if (active == _wanted)
        return;
    _wanted = active;
    _apply();
}

void ScreenSaverInhibitor::_apply() {
#ifdef Q_OS_WIN
    if (_wanted == _held)
        return;
    _held = _wanted;
    // ES_CONTINUOUS makes the setting last until the next call; on its own it clears the display
    // and system requirements.
    SetThreadExecutionState(_held ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
#else
    // A pending call blocks both directions, because without its cookie there is nothing to
    // release yet.
    if (_callPending || _wanted == _cookie.has_value())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (!_wanted) {
        // _cookie is set here: with _wanted false, the test above returns when there is none.
        bus.call(QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("UnInhibit"))
                     << *_cookie,
                 QDBus::NoBlock);
        _cookie.reset();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
    call << QStringLiteral("Kivo Player")
         << QCoreApplication::translate("kivo::ScreenSaverInhibitor", "Playing video");
    _callPending = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        _callPending = false;
        const QDBusPendingReply<quint32> reply = *finished;
        // _cookie stays empty, so the next change to active asks again.
        if (reply.isError())
            return; // no screen saver service: nothing to keep awake
        _cookie = reply.value();
        // If setActive(false) came during the call, _wanted is false while _cookie has a value,
        // and this sends UnInhibit with the new cookie.
        _apply(); // released meanwhile: let go at once
    });
#endif
}

} // namespace kivo
