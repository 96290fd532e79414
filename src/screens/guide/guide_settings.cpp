/*
 * Reads and flips two on/off preferences and words their current state for display. Nothing is
 * cached: the getters go back to the store, so a toggle writes the negated value first and only
 * then emits the signal that makes bindings read again.
 */
#include "guide_settings.h"

#include "state/preferences.h"

namespace kivo {

bool GuideSettings::read(AppState* state, const char* key) {
    Preferences* store = state ? state->preferences()->store() : nullptr;
    // A missing state or store also gives true, like a key never set.
    return store ? store->boolValue(key).value_or(true) : true;
}

void GuideSettings::write(AppState* state, const char* key, bool value) {
    // Without a store the value is dropped.
    if (Preferences* store = state ? state->preferences()->store() : nullptr)
        store->setBool(key, value);
}

bool GuideSettings::genreColours() const {
    return read(_state, genreColoursKey);
}

bool GuideSettings::preview() const {
    return read(_state, previewKey);
}

QString GuideSettings::genreColoursText() const {
    return genreColours() ? tr("Films, sport, news and children's programmes in their own colours")
                          : tr("Every programme in the same colour");
}

QString GuideSettings::previewText() const {
    return preview() ? tr("The focused channel plays small and muted after a second") : tr("Off");
}

void GuideSettings::toggleGenreColours() {
    write(_state, genreColoursKey, !genreColours());
    emit changed();
}

void GuideSettings::togglePreview() {
    write(_state, previewKey, !preview());
    emit changed();
}

} // namespace kivo
