/*
 * Turns the engine's loosely typed track map into a TrackInfo and derives the texts shown for it.
 * fromMap converts each entry, filling in defaults for absent ones. title starts with
 * languageName, which looks the code up in a fixed table, and then appends channel layout,
 * subtitle format and label where they apply.
 */
#include "player/track_info.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace kivo {

namespace {

// True only for a real boolean true: the protocol never treats "1" or "yes" as true.
bool exactlyTrue(const QVariant& value) {
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// Cuts the fraction off, so 2.9 becomes 2. A missing or unconvertible value becomes 0.
int truncated(const QVariant& value) {
    return static_cast<int>(value.toDouble());
}

const QHash<QString, QString>& languageNames() {
    // Built once, on the first call. The keys are lower case, so callers have to lower the code
    // before looking it up.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> table;
        const auto add = [&table](std::initializer_list<const char*> codes, const char* name) {
            for (const char* code : codes)
                table.insert(QString::fromLatin1(code), QString::fromLatin1(name));
        };
        add({"fa", "per", "fas"}, "Persian");
        add({"en", "eng"}, "English");
        add({"ar", "ara"}, "Arabic");
        add({"tr", "tur"}, "Turkish");
        add({"fr", "fre", "fra"}, "French");
        add({"de", "ger", "deu"}, "German");
        add({"es", "spa"}, "Spanish");
        add({"it", "ita"}, "Italian");
        add({"ru", "rus"}, "Russian");
        return table;
    }();
    return names;
}

} // namespace

TrackInfo::TrackInfo(int group, int track, QString label, QString language, QString codec, int channelCount,
                     bool selected)
    : _group(group), _track(track), _label(std::move(label)), _language(std::move(language)),
      _codec(std::move(codec)), _channelCount(channelCount), _selected(selected) {}

TrackInfo TrackInfo::fromMap(const QVariantMap& map) {
    const auto text = [&map](const char* key, const QString& fallback) {
        const auto it = map.constFind(QString::fromLatin1(key));
        // The fallback stands in only for an absent key; a key with an empty value gives an empty
        // string.
        return it == map.constEnd() ? fallback : it->toString();
    };
    const auto channels = map.constFind(QStringLiteral("channels"));
    return TrackInfo(truncated(map.value(QStringLiteral("group"))),
                     truncated(map.value(QStringLiteral("track"))), text("label", QString()),
                     text("language", QStringLiteral("und")), text("codec", QString()),
                     channels == map.constEnd() || !channels->isValid() ? -1 : truncated(*channels),
                     exactlyTrue(map.value(QStringLiteral("selected"))));
}

// Only the part before the first hyphen or underscore counts: "en_US" is looked up as "en" and
// gives "English", while "pt-BR" is not in the table as "pt" and gives "PT".
QString TrackInfo::languageName() const {
    QString code = _language.toLower();
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    if (cut >= 0)
        code.truncate(cut);
    const auto it = languageNames().constFind(code);
    if (it != languageNames().constEnd())
        return *it;
    if (code == QLatin1String("und"))
        return QStringLiteral("Unknown");
    return code.toUpper();
}

QString TrackInfo::title() const {
    QStringList parts{languageName()};
    // Other counts, including stereo and the -1 for unknown, add nothing to the title.
    if (_channelCount == 6)
        parts.append(QStringLiteral("5.1"));
    else if (_channelCount == 8)
        parts.append(QStringLiteral("7.1"));
    const QString codec = _codec.toLower();
    // Matching on a part of the name accepts longer codec names that contain it, in either case
    // since the codec was lowered.
    if (codec.contains(QLatin1String("subrip")))
        parts.append(QStringLiteral("SRT"));
    if (codec.contains(QLatin1String("pgs")))
        parts.append(QStringLiteral("PGS"));
    if (codec.contains(QLatin1String("ssa")))
        parts.append(QStringLiteral("ASS"));
    if (codec.contains(QLatin1String("vtt")))
        parts.append(QStringLiteral("VTT"));
    // A label equal to a part already listed is left out: codec "subrip" with label "SRT" gives
    // "English · SRT", while label "Forced" gives "English · SRT · Forced". The comparison is
    // case-sensitive.
    if (!_label.isEmpty() && !parts.contains(_label))
        parts.append(_label);
    return parts.join(QStringLiteral(" · "));
}

} // namespace kivo
