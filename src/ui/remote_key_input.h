#pragma once

#include "ui/remote_keys.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// Hands one Qt key event to a receiver as a remote key. Typing is judged by the element
// that holds focus in `context`'s window. Accepts the event when the receiver consumed
// it; returns whether it did. A device key that is no remote key is left alone.
bool deliverRemoteKey(QKeyEvent* event, const QQuickItem* context, RemoteKeyReceiver& receiver);

// A remote key as a QML handler sees it; set `accepted` to consume it.
class RemoteKeyEventObject : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(kivo::Remote::Key key READ key CONSTANT)
    Q_PROPERTY(kivo::Remote::Phase phase READ phase CONSTANT)
    Q_PROPERTY(bool accepted READ accepted WRITE setAccepted)
public:
    RemoteKeyEventObject(RemoteKey key, KeyPhase phase) : _key(key), _phase(phase) {}
    RemoteKey key() const { return _key; }
    KeyPhase phase() const { return _phase; }
    bool accepted() const { return _accepted; }
    void setAccepted(bool value) { _accepted = value; }

private:
    RemoteKey _key;
    KeyPhase _phase;
    bool _accepted = false;
};

// RemoteKeys on an item: the remote keys of every key event that reaches the item (its
// own, and those that the focused element below it did not consume), before the item's
// own key handling. A QML handler sees them first (`RemoteKeys.onKey: event => …`), then
// the receiver (`RemoteKeys.receiver: controller`, any QObject that implements
// RemoteKeyReceiver). What neither consumes travels on to the ancestors.
class RemoteKeysAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* receiver READ receiver WRITE setReceiver NOTIFY receiverChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    explicit RemoteKeysAttached(QObject* parent);

    QObject* receiver() const { return _receiver; }
    void setReceiver(QObject* receiver);
    bool enabled() const { return _enabled; }
    void setEnabled(bool value);

signals:
    void key(kivo::RemoteKeyEventObject* event);
    void receiverChanged();
    void enabledChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QObject> _receiver;
    bool _enabled = true;
};

class RemoteKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RemoteKeys only offers attached properties")
    QML_ATTACHED(RemoteKeysAttached)
public:
    static RemoteKeysAttached* qmlAttachedProperties(QObject* object);
};

} // namespace kivo
