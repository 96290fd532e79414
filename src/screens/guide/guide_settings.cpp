#include "guide_settings.h"

#include "state/preferences.h"

namespace kivo {

bool GuideSettings::read(AppState* state, const char* key) {
    Preferences* store = state ? state->preferences()->store() : nullptr;
    return store ? store->boolValue(key).value_or(true) : true;
}

void GuideSettings::write(AppState* state, const char* key, bool value) {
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
    return genreColours() ? QStringLiteral("Films, sport, news and children's programmes in their own colours")
                          : QStringLiteral("Every programme in the same colour");
}

QString GuideSettings::previewText() const {
    return preview() ? QStringLiteral("The focused channel plays small and muted after a second")
                     : QStringLiteral("Off");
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
