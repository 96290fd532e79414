/*
 * Presents accounts, catalogue loading and subtitle preferences as text and row maps, and passes
 * the user's changes on to the state. None of those values is stored here: a setter changes the
 * state, the state's signal is forwarded as one of this controller's, and the text is then read
 * afresh. What it does keep is the pending delete question, opened by askDelete and closed by
 * confirmDelete, cancelDelete or the Back key.
 */
#include "settings_controller.h"

#include "base/build_settings.h"
#include "player/screen/playback_rules.h"
#include "state/app_state.h"

#include <QUrl>
#include <utility>

namespace kivo {

SettingsController::SettingsController(QObject* parent) : ScreenController(parent) {}

SettingsController::~SettingsController() = default;

void SettingsController::followState() {
    if (_state) {
        connect(_state->profileState(), &ProfileState::profilesChanged, this,
                &SettingsController::accountsChanged);
        connect(_state->profileState(), &ProfileState::activeChanged, this,
                &SettingsController::accountsChanged);
        connect(_state->catalogState(), &CatalogState::loadingChanged, this,
                &SettingsController::reloadTextChanged);
        connect(_state->preferences(), &PreferenceState::autoSubtitlesChanged, this,
                &SettingsController::subtitlesChanged);
        connect(_state->preferences(), &PreferenceState::subtitleLangChanged, this,
                &SettingsController::subtitlesChanged);
        connect(_state->preferences(), &PreferenceState::subtitleScaleChanged, this,
                &SettingsController::subtitlesChanged);
    }
    // Emitted with or without a state: a new state brings other values without any of its own
    // signals firing, and with none the readers return their defaults.
    emit accountsChanged();
    emit reloadTextChanged();
    emit subtitlesChanged();
}

QVariantList SettingsController::accounts() const {
    QVariantList rows;
    if (!_state)
        return rows;
    // The active account is recognised by id, since active() and profiles() are read separately.
    const QString activeId =
        _state->profileState()->active() ? _state->profileState()->active()->id : QString();
    for (const IptvProfile& profile : _state->profileState()->profiles()) {
        const bool active = profile.id == activeId;
        // The view finds these values by key, so the compiler does not notice when a key is
        // renamed on one side only.
        rows.append(
            QVariantMap{{QStringLiteral("id"), profile.id},
                        {QStringLiteral("name"), profile.name},
                        {QStringLiteral("active"), active},
                        {QStringLiteral("subtitle"), active ? tr("In use · hold OK to delete")
                                                            : tr("OK to switch · hold OK to delete")}});
    }
    return rows;
}

// The && binds tighter than the conditional, so a missing state gives the hint and not the loading
// text.
QString SettingsController::reloadText() const {
    return _state && _state->catalogState()->loading() ? tr("Loading…")
                                                       : tr("Use this after your provider adds channels");
}

bool SettingsController::autoSubtitles() const {
    return _state && _state->preferences()->autoSubtitles();
}

QString SettingsController::autoSubtitlesText() const {
    return autoSubtitles() ? tr("On: movies and episodes get subtitles automatically when they have none")
                           : tr("Off: only subtitles inside the video");
}

// Any stored code other than "fa" reads as English, and so does a missing state.
QString SettingsController::languageText() const {
    return _state && _state->preferences()->subtitleLang() == QLatin1String("fa")
               ? tr("Persian (English if none)")
               : tr("English");
}

// Without a state the name of scale 1.0 is shown.
QString SettingsController::sizeText() const {
    return playback::subtitleSizeName(_state ? _state->preferences()->subtitleScale() : 1.0);
}

QString SettingsController::aboutText() const {
    // This build plays through libmpv.
    return tr("Kivo Player %1 (build %2) · libmpv engine")
        .arg(QStringLiteral(KIVO_VERSION))
        .arg(settings::appBuildNumber);
}

// Shows the host and path only; the scheme, port and query are left out.
QString SettingsController::privacyText() const {
    const QUrl url(settings::privacyUrl());
    return tr("Privacy policy: %1").arg(url.host() + url.path());
}

// Choosing the account already in use returns false without touching the state; otherwise the
// result is that of the switch itself.
bool SettingsController::switchTo(const QString& id) {
    if (!_state || (_state->profileState()->active() && _state->profileState()->active()->id == id))
        return false;
    return _state->switchProfileById(id);
}

// Deletes nothing yet, only remembers the id. An unknown id leaves a question that is already open
// as it was.
void SettingsController::askDelete(const QString& id) {
    const std::optional<IptvProfile> profile =
        _state ? _state->profileState()->profileById(id) : std::nullopt;
    if (!profile)
        return;
    _confirmId = id;
    // The name is put into the title now, so the question keeps its wording even if the profile
    // changes while it is open.
    _confirmTitle = tr("Delete \"%1\"?").arg(profile->name);
    emit confirmChanged();
}

bool SettingsController::confirmDelete() {
    // The id is taken and cleared in one step, before the deletion. A second confirmation
    // therefore finds nothing to delete and returns false, and whatever the deletion sets off sees
    // the question already closed.
    const QString id = std::exchange(_confirmId, QString());
    if (id.isEmpty())
        return false;
    emit confirmChanged();
    return _state && _state->deleteProfileById(id);
}

void SettingsController::cancelDelete() {
    if (_confirmId.isEmpty())
        return;
    _confirmId.clear();
    emit confirmChanged();
}

// While the question is open Back gives true in every phase, but only the press cancels. Other
// keys, and Back without a question, give false.
bool SettingsController::remoteKey(RemoteKey key, KeyPhase phase) {
    if (key != RemoteKey::Back || !confirmingDelete())
        return false;
    if (phase == KeyPhase::Press)
        cancelDelete();
    return true;
}

void SettingsController::reload() {
    if (_state)
        _state->catalogState()->reload();
}

// Emits nothing itself: the text follows through the preference signal connected in followState.
void SettingsController::toggleAutoSubtitles() {
    if (_state)
        _state->preferences()->setAutoSubtitles(!_state->preferences()->autoSubtitles());
}

// Alternates between "en" and "fa"; any other stored value becomes "en" at the first press.
void SettingsController::toggleLanguage() {
    if (_state)
        _state->preferences()->setSubtitleLang(_state->preferences()->subtitleLang() == QLatin1String("en")
                                                   ? QStringLiteral("fa")
                                                   : QStringLiteral("en"));
}

// The next step and the name in sizeText both come from the playback rules, so a new scale has to
// be known to both functions there.
void SettingsController::nextSize() {
    if (_state)
        _state->preferences()->setSubtitleScale(
            playback::nextSubtitleScale(_state->preferences()->subtitleScale()));
}

} // namespace kivo
