/*
 * Loads the subtitle preferences from the store into bindable properties and writes each change
 * back; a setter called before open keeps its value in memory only, and open then replaces it with
 * the stored value or the default.
 */
#include "state/preference_state.h"

#include "base/property_update_group.h"

namespace kivo {

PreferenceState::PreferenceState(QObject* parent) : QObject(parent) {}

PreferenceState::~PreferenceState() = default;

void PreferenceState::open() {
    _store = std::make_unique<Preferences>();
    // Groups the three assignments below into one announcement; changed() is not emitted here,
    // only by the setters.
    const PropertyUpdateGroup announceTogether;
    _autoSubtitles = _store->boolValue(Preferences::autoSubtitlesKey).value_or(true);
    _subtitleLang = _store->textValue(Preferences::subtitleLangKey).value_or(QStringLiteral("en"));
    _subtitleScale = _store->doubleValue(Preferences::subtitleScaleKey).value_or(1.0);
}

void PreferenceState::setAutoSubtitles(bool value) {
    _autoSubtitles = value;
    if (_store)
        _store->setBool(Preferences::autoSubtitlesKey, value);
    emit changed();
}

void PreferenceState::setSubtitleLang(const QString& value) {
    _subtitleLang = value;
    if (_store)
        _store->setText(Preferences::subtitleLangKey, value);
    emit changed();
}

void PreferenceState::setSubtitleScale(double value) {
    _subtitleScale = value;
    if (_store)
        _store->setDouble(Preferences::subtitleScaleKey, value);
    emit changed();
}

} // namespace kivo
