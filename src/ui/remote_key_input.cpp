/*
 * Turns Qt key events into remote keys and offers them to receivers, by direct call or through an
 * event filter on an item. Both ways first ask whether the window's focused element is a text
 * editor, since that changes what some keys mean.
 */
#include "ui/remote_key_input.h"

#include "ui/traversal.h"
#include "ui/ui_log.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace kivo {
namespace {

bool typingIn(const QQuickItem* context) {
    return context && context->window() && Traversal::isTextEditor(context->window()->activeFocusItem());
}

} // namespace

bool deliverRemoteKey(QKeyEvent* event, const QQuickItem* context, RemoteKeyReceiver& receiver) {
    const auto remote = remoteKeyEvent(*event, typingIn(context));
    if (!remote) {
        // Qt key events start out accepted, so a key that is not taken must be ignored explicitly
        // to travel on.
        event->ignore();
        return false;
    }
    const bool consumed = receiver.remoteKey(remote->key, remote->phase);
    event->setAccepted(consumed);
    return consumed;
}

RemoteKeysAttached::RemoteKeysAttached(QObject* parent) : QObject(parent) {
    if (parent) {
        parent->installEventFilter(this);
    }
}

void RemoteKeysAttached::setReceiver(QObject* receiver) {
    if (_receiver != receiver) {
        if (receiver && !qobject_cast<RemoteKeyReceiver*>(receiver)) {
            // Such an object is still stored, but the cast in eventFilter yields null for it, so
            // it gets no keys.
            qCWarning(lcUi) << "RemoteKeys.receiver:" << receiver << "takes no remote keys";
        }
        _receiver = receiver;
        emit receiverChanged();
    }
}

void RemoteKeysAttached::setEnabled(bool value) {
    if (_enabled != value) {
        _enabled = value;
        emit enabledChanged();
    }
}

bool RemoteKeysAttached::eventFilter(QObject* watched, QEvent* event) {
    if (!_enabled || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) {
        return false;
    }
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const auto remote = remoteKeyEvent(*keyEvent, typingIn(qobject_cast<QQuickItem*>(watched)));
    if (!remote) {
        return false;
    }
    // Lives on the stack for this one emit: handlers run synchronously, so their answer can be
    // read right after, and none may keep the pointer.
    RemoteKeyEventObject forQml(remote->key, remote->phase);
    emit key(&forQml);
    bool consumed = forQml.accepted();
    if (!consumed) {
        if (auto* receiver = qobject_cast<RemoteKeyReceiver*>(_receiver.data())) {
            consumed = receiver->remoteKey(remote->key, remote->phase);
        }
    }
    if (consumed) {
        // Returning true only keeps the event from the watched item; accepting it also stops Qt
        // Quick from offering it to the parent items.
        keyEvent->accept();
    }
    return consumed;
}

RemoteKeysAttached* RemoteKeys::qmlAttachedProperties(QObject* object) {
    return new RemoteKeysAttached(object);
}

} // namespace kivo
