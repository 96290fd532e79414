#pragma once

#include <QString>

namespace kivo {

// The maker's small JSON document that retires old builds and announces new ones.
struct RemoteConfig {
    qint64 minBuild = 0;
    qint64 latestBuild = 0;
    QString updateUrl;
    QString message;

    // The configuration before any document is known: no gate, no notice.
    static RemoteConfig defaults();
    // Reads "minBuild", "latestBuild", "updateUrl" and "message"; any unusable
    // text gives the defaults. Never fails.
    static RemoteConfig parse(const QString& text);

    // The update screen replaces everything while this holds.
    bool retires(qint64 build) const { return minBuild > build; }
    // Whether the home page shows a notice, and its text.
    bool hasNotice(qint64 build) const { return !message.isEmpty() || latestBuild > build; }
    QString noticeText() const;
    // The body line of the update screen (its title is updateTitle).
    QString updateScreenText() const;
    static QString updateTitle();

    bool operator==(const RemoteConfig&) const = default;
};

} // namespace kivo
