#pragma once

#include "state/app_state.h"
#include "ui/remote_keys.h"
#include "ui/screen_controller.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// The Settings page's rules: the stored accounts with the one in use, switching and
// deleting them, reloading the catalogue, and the three subtitle preferences the
// player uses, each with the line that describes its value. Everything is read from
// the state and changed through it, so a preference changed elsewhere shows here too.
// Deleting asks first; Back closes the question like "Cancel".
class SettingsController : public ScreenController, public RemoteKeyReceiver {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(kivo::RemoteKeyReceiver)
    // {id, name, active, subtitle} per stored account, in stored order.
    Q_PROPERTY(QVariantList accounts READ accounts NOTIFY accountsChanged)
    Q_PROPERTY(QString reloadText READ reloadText NOTIFY reloadTextChanged)
    Q_PROPERTY(bool autoSubtitles READ autoSubtitles NOTIFY subtitlesChanged)
    Q_PROPERTY(QString autoSubtitlesText READ autoSubtitlesText NOTIFY subtitlesChanged)
    Q_PROPERTY(QString languageText READ languageText NOTIFY subtitlesChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY subtitlesChanged)
    Q_PROPERTY(QString aboutText READ aboutText CONSTANT)
    Q_PROPERTY(QString privacyText READ privacyText CONSTANT)
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmChanged)
public:
    explicit SettingsController(QObject* parent = nullptr);
    ~SettingsController() override;

    QVariantList accounts() const;
    QString reloadText() const;
    bool autoSubtitles() const;
    QString autoSubtitlesText() const;
    QString languageText() const;
    QString sizeText() const;
    QString aboutText() const;
    QString privacyText() const;

    bool confirmingDelete() const { return !_confirmId.isEmpty(); }
    QString confirmTitle() const { return _confirmTitle; }

    // OK on an account: it becomes the one in use (nothing when it already is).
    Q_INVOKABLE bool switchTo(const QString& id);
    // Hold OK on an account: "Delete "<name>"?" is asked.
    Q_INVOKABLE void askDelete(const QString& id);
    // The question's "Delete" and "Cancel".
    Q_INVOKABLE bool confirmDelete();
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggleAutoSubtitles();
    // English and Persian (English if none) take turns; any other stored value goes to English.
    Q_INVOKABLE void toggleLanguage();
    // Medium, Large, Small, Medium…
    Q_INVOKABLE void nextSize();

    // Back while the question is open closes it.
    bool remoteKey(RemoteKey key, KeyPhase phase) override;

signals:
    void accountsChanged();
    void reloadTextChanged();
    void subtitlesChanged();
    void confirmChanged();

protected:
    void followState() override;

private:
    QString _confirmId;
    QString _confirmTitle;
};

} // namespace kivo
