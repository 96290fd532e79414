/*
 * Keeps preferences as text in an INI file that only its owner can read or write. The constructor
 * prepares the file and its mode before QSettings opens it, and the typed setters all go through
 * store, which flushes and then checks the outcome. The readers return nothing for a value they
 * cannot interpret, so the caller supplies the default.
 */
#include "state/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>

namespace kivo {

namespace {

// The file sits next to the account database in spirit: readable by its owner only.
void restrictToOwner(const QString& path) {
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // NewOnly makes the open fail when the file exists; WriteOnly by itself would empty it and
    // lose the saved preferences.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        file.close();
    // Covers a file that was already there, whose mode the open above did not touch.
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, ownerOnly);
}

} // namespace

Preferences::Preferences() {
    const QString path = filePath();
    restrictToOwner(path);
    _settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

Preferences::~Preferences() = default;

QString Preferences::filePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Kivo/Kivo Player.conf"));
}

std::optional<bool> Preferences::boolValue(const char* key) const {
    const QVariant value = _settings->value(QLatin1String(key));
    // A value set during this run can still be a bool, while one read from the INI file arrives as
    // text. Other spellings, such as "1" or "TRUE", count as absent.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<double> Preferences::doubleValue(const char* key) const {
    const QVariant value = _settings->value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    // Going through text handles a stored double and file text alike: "1.5" gives 1.5, "large"
    // gives nothing.
    const double number = value.toString().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<QString> Preferences::textValue(const char* key) const {
    const QVariant value = _settings->value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

bool Preferences::setBool(const char* key, bool value) {
    return store(key, value);
}
bool Preferences::setDouble(const char* key, double value) {
    return store(key, value);
}
bool Preferences::setText(const char* key, const QString& value) {
    return store(key, value);
}

bool Preferences::store(const char* key, const QVariant& value) {
    _settings->setValue(QLatin1String(key), value);
    // Writes now rather than at some later event loop pass, so that the status returned below
    // covers this value.
    _settings->sync();
    // QSettings replaces the file on each write; keep the owner-only mode.
    QFile::setPermissions(_settings->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return _settings->status() == QSettings::NoError;
}

PreferencesError Preferences::lastFailure() const {
    // QSettings does not say why; a disk with no room left for its new file is the
    // usual reason, and the one people can act on.
    const QStorageInfo disk(QFileInfo(_settings->fileName()).absolutePath());
    // 64 * 1024 is 65536 bytes. Free space is measured when this is called, not when the write
    // failed, so ask straight after the failure.
    constexpr qint64 roomForTheFile = 64 * 1024;
    if (disk.isValid() && disk.bytesAvailable() < roomForTheFile)
        return PreferencesError(QCoreApplication::translate("kivo::Preferences", "the disk is full"), true);
    return PreferencesError(
        QCoreApplication::translate("kivo::Preferences", "the settings file could not be written"), false);
}

} // namespace kivo
