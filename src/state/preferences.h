#pragma once

#include "net/described_error.h"

#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace kivo {

// A preference that did not reach its file, in words ("the disk is full").
class PreferencesError : public DescribedError {
public:
    PreferencesError(QString description, bool diskFull)
        : DescribedError(std::move(description)), _diskFull(diskFull) {}
    bool diskFull() const { return _diskFull; }

private:
    bool _diskFull;
};

// The user's preferences: a QSettings INI file in the per-user config folder
// ("Kivo/Kivo Player.conf"). A stored value of the wrong type reads as absent.
// Every write is flushed at once; writes that fail are reported by their result
// and otherwise ignored by callers.
class Preferences {
public:
    static constexpr const char* autoSubtitlesKey = "autoSubtitles";
    static constexpr const char* subtitleLangKey = "subtitleLang";
    static constexpr const char* subtitleScaleKey = "subtitleScale";
    static constexpr const char* activeProfileKey = "activeProfile";
    static constexpr const char* remoteConfigKey = "remoteConfig";

    Preferences();
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    static QString filePath();

    std::optional<bool> boolValue(const char* key) const;
    std::optional<double> doubleValue(const char* key) const;
    std::optional<QString> textValue(const char* key) const;

    // True when the value reached the file.
    bool setBool(const char* key, bool value);
    bool setDouble(const char* key, double value);
    bool setText(const char* key, const QString& value);
    // Why the last write did not reach the file.
    PreferencesError lastFailure() const;

private:
    bool store(const char* key, const QVariant& value);

    std::unique_ptr<QSettings> _settings;
};

} // namespace kivo
