#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace kivo {

// One audio or subtitle track as the engine reports it. Immutable.
class TrackInfo {
    Q_GADGET
    Q_PROPERTY(int group READ group CONSTANT)
    Q_PROPERTY(int track READ track CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString language READ language CONSTANT)
    Q_PROPERTY(QString codec READ codec CONSTANT)
    Q_PROPERTY(int channelCount READ channelCount CONSTANT)
    Q_PROPERTY(bool selected READ selected CONSTANT)
    Q_PROPERTY(QString languageName READ languageName CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    TrackInfo() = default;
    TrackInfo(int group, int track, QString label, QString language, QString codec, int channelCount,
              bool selected);

    // "group" and "track" are required numbers; everything else has a default.
    static TrackInfo fromMap(const QVariantMap& map);

    int group() const { return _group; }
    int track() const { return _track; }
    const QString& label() const { return _label; }
    const QString& language() const { return _language; }
    const QString& codec() const { return _codec; }
    int channelCount() const { return _channelCount; }
    bool selected() const { return _selected; }

    // "Persian", "English"..., "Unknown" for "und", else the code upper-cased.
    QString languageName() const;
    // What the player's panels show, e.g. "English · SRT" or "Persian · Online".
    QString title() const;

    friend bool operator==(const TrackInfo&, const TrackInfo&) = default;

private:
    int _group = 0;
    int _track = 0;
    QString _label;
    QString _language = QStringLiteral("und");
    QString _codec;
    int _channelCount = -1;
    bool _selected = false;
};

} // namespace kivo

Q_DECLARE_METATYPE(kivo::TrackInfo)
