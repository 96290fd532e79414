#pragma once

#include "base/property_signal.h"
#include "state/preferences.h"

#include <QObject>
#include <QProperty>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kivo {

// The subtitle preferences and the store they live in. Each setter is an operation:
// it writes the store (a failed write is ignored), then its property signal fires,
// then changed().
class PreferenceState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of AppState.")
    Q_PROPERTY(bool autoSubtitles READ autoSubtitles WRITE setAutoSubtitles NOTIFY autoSubtitlesChanged
                   BINDABLE bindableAutoSubtitles)
    Q_PROPERTY(QString subtitleLang READ subtitleLang WRITE setSubtitleLang NOTIFY subtitleLangChanged
                   BINDABLE bindableSubtitleLang)
    Q_PROPERTY(double subtitleScale READ subtitleScale WRITE setSubtitleScale NOTIFY subtitleScaleChanged
                   BINDABLE bindableSubtitleScale)
public:
    explicit PreferenceState(QObject* parent = nullptr);
    ~PreferenceState() override;

    // Opens the store and reads the three values (defaults for absent ones).
    void open();
    // The store; none before open.
    Preferences* store() const { return _store.get(); }

    bool autoSubtitles() const { return _autoSubtitles; }
    QString subtitleLang() const { return _subtitleLang; }
    double subtitleScale() const { return _subtitleScale; }
    void setAutoSubtitles(bool value);
    void setSubtitleLang(const QString& value);
    void setSubtitleScale(double value);
    QBindable<bool> bindableAutoSubtitles() { return &_autoSubtitles; }
    QBindable<QString> bindableSubtitleLang() { return &_subtitleLang; }
    QBindable<double> bindableSubtitleScale() { return &_subtitleScale; }

signals:
    // At the end of each setter, after the property signal.
    void changed();
    void autoSubtitlesChanged();
    void subtitleLangChanged();
    void subtitleScaleChanged();

private:
    std::unique_ptr<Preferences> _store;
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(PreferenceState, bool, _autoSubtitles, true)
    QPropertyNotifier _autoSubtitlesSignal =
        signalOnChange(_autoSubtitles, this, &PreferenceState::autoSubtitlesChanged);
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(PreferenceState, QString, _subtitleLang, QStringLiteral("en"))
    QPropertyNotifier _subtitleLangSignal =
        signalOnChange(_subtitleLang, this, &PreferenceState::subtitleLangChanged);
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(PreferenceState, double, _subtitleScale, 1.0)
    QPropertyNotifier _subtitleScaleSignal =
        signalOnChange(_subtitleScale, this, &PreferenceState::subtitleScaleChanged);
};

} // namespace kivo
