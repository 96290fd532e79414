#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace kivo {

// One audio or subtitle track as the engine reports it. Immutable.
class TrackInfo {
    Q_GADGET
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString language READ language CONSTANT)
    Q_PROPERTY(QString codec READ codec CONSTANT)
    Q_PROPERTY(int channelCount READ channelCount CONSTANT)
    Q_PROPERTY(bool selected READ selected CONSTANT)
    Q_PROPERTY(bool external READ external CONSTANT)
    Q_PROPERTY(QString languageName READ languageName CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    enum class Kind { Audio, Subtitle };
    Q_ENUM(Kind)

    // What a track is made of; every field has a default.
    struct Fields {
        int id = 0; // the engine's own id: what selecting the track names
        Kind kind = Kind::Audio;
        QString label; // the title the file gives it
        QString language = QStringLiteral("und");
        QString codec;
        int channelCount = -1; // -1: not known
        bool selected = false;
        bool external = false; // a subtitle file added to the item, not one inside it
    };

    TrackInfo() = default;
    explicit TrackInfo(Fields fields) : _fields(std::move(fields)) {}

    int id() const { return _fields.id; }
    Kind kind() const { return _fields.kind; }
    const QString& label() const { return _fields.label; }
    const QString& language() const { return _fields.language; }
    const QString& codec() const { return _fields.codec; }
    int channelCount() const { return _fields.channelCount; }
    bool selected() const { return _fields.selected; }
    bool external() const { return _fields.external; }

    // "Persian", "English"..., "Unknown" for "und", else the code upper-cased.
    QString languageName() const;
    // The name of a language code, as languageName() gives it for a track.
    static QString languageName(const QString& code);
    // What the player's panels show, e.g. "English · SRT" or "Persian · Online".
    QString title() const;

    friend bool operator==(const TrackInfo& a, const TrackInfo& b) {
        const Fields& x = a._fields;
        const Fields& y = b._fields;
        return x.id == y.id && x.kind == y.kind && x.label == y.label && x.language == y.language &&
               x.codec == y.codec && x.channelCount == y.channelCount && x.selected == y.selected &&
               x.external == y.external;
    }

private:
    Fields _fields;
};

// The tracks of the open item as the engine reports them, all at once.
struct TrackList {
    QList<TrackInfo> audio;
    QList<TrackInfo> text;
    // A subtitle track is shown.
    bool textOn = false;

    friend bool operator==(const TrackList&, const TrackList&) = default;
};

} // namespace kivo

Q_DECLARE_METATYPE(kivo::TrackInfo)
Q_DECLARE_METATYPE(kivo::TrackList)
