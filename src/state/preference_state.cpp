/*
 * Keeps three subtitle settings in memory, backed by a Preferences store that open() creates.
 * Setters update the memory value and, once the store exists, write it through. Change signals are
 * not sent by the setters' own code: flush() sends them for the bits gathered in _pending.
 */
#include "state/preference_state.h"

namespace kivo {

PreferenceState::PreferenceState(QObject* parent) : QObject(parent) {}

PreferenceState::~PreferenceState() = default;

void PreferenceState::open() {
    _store = std::make_unique<Preferences>();
    // A setting with no stored value falls back to a default: subtitles on, "en", scale 1.0.
    assign(_autoSubtitles, _store->boolValue(Preferences::autoSubtitlesKey).value_or(true),
           AutoSubtitlesChange);
    assign(_subtitleLang, _store->textValue(Preferences::subtitleLangKey).value_or(QStringLiteral("en")),
           SubtitleLangChange);
    assign(_subtitleScale, _store->doubleValue(Preferences::subtitleScaleKey).value_or(1.0),
           SubtitleScaleChange);
}

void PreferenceState::setAutoSubtitles(bool value) {
    assign(_autoSubtitles, value, AutoSubtitlesChange);
    // Before open() there is no store to write to, and open() later assigns the stored value or
    // the default over what was set.
    if (_store)
        _store->setBool(Preferences::autoSubtitlesKey, value);
}

void PreferenceState::setSubtitleLang(const QString& value) {
    assign(_subtitleLang, value, SubtitleLangChange);
    if (_store)
        _store->setText(Preferences::subtitleLangKey, value);
}

void PreferenceState::setSubtitleScale(double value) {
    assign(_subtitleScale, value, SubtitleScaleChange);
    if (_store)
        _store->setDouble(Preferences::subtitleScaleKey, value);
}

void PreferenceState::flush() {
    // The bits are cleared before any signal goes out, so one added by a slot waits for the next
    // flush and is not lost.
    const quint32 pending = std::exchange(_pending, 0);
    if (pending & AutoSubtitlesChange)
        emit autoSubtitlesChanged();
    if (pending & SubtitleLangChange)
        emit subtitleLangChanged();
    if (pending & SubtitleScaleChange)
        emit subtitleScaleChanged();
}

} // namespace kivo
