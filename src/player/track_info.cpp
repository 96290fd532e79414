#include "player/track_info.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <initializer_list>

namespace kivo {

namespace {

// The English names, marked for translation: languageName() shows them translated.
const QHash<QString, const char*>& languageNames() {
    static const QHash<QString, const char*> names = [] {
        QHash<QString, const char*> table;
        const auto add = [&table](std::initializer_list<const char*> codes, const char* name) {
            for (const char* code : codes)
                table.insert(QString::fromLatin1(code), name);
        };
        add({"fa", "per", "fas"}, QT_TRANSLATE_NOOP("kivo::TrackInfo", "Persian"));
        add({"en", "eng"}, QT_TRANSLATE_NOOP("kivo::TrackInfo", "English"));
        add({"ar", "ara"}, QT_TRANSLATE_NOOP("kivo::TrackInfo", "Arabic"));
        add({"tr", "tur"}, QT_TRANSLATE_NOOP("kivo::TrackInfo", "Turkish"));
        add({"fr", "fre", "fra"}, QT_TRANSLATE_NOOP("kivo::TrackInfo", "French"));
        add({"de", "ger", "deu"}, QT_TRANSLATE_NOOP("kivo::TrackInfo", "German"));
        add({"es", "spa"}, QT_TRANSLATE_NOOP("kivo::TrackInfo", "Spanish"));
        add({"it", "ita"}, QT_TRANSLATE_NOOP("kivo::TrackInfo", "Italian"));
        add({"ru", "rus"}, QT_TRANSLATE_NOOP("kivo::TrackInfo", "Russian"));
        return table;
    }();
    return names;
}

} // namespace

QString TrackInfo::languageName() const {
    return languageName(_fields.language);
}

QString TrackInfo::languageName(const QString& language) {
    QString code = language.toLower();
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    if (cut >= 0)
        code.truncate(cut);
    const auto it = languageNames().constFind(code);
    if (it != languageNames().constEnd())
        return QCoreApplication::translate("kivo::TrackInfo", *it);
    if (code == QLatin1String("und"))
        return QCoreApplication::translate("kivo::TrackInfo", "Unknown");
    return code.toUpper();
}

QString TrackInfo::title() const {
    QStringList parts{languageName()};
    if (_fields.channelCount == 6)
        parts.append(QStringLiteral("5.1"));
    else if (_fields.channelCount == 8)
        parts.append(QStringLiteral("7.1"));
    const QString codec = _fields.codec.toLower();
    if (codec.contains(QLatin1String("subrip")))
        parts.append(QStringLiteral("SRT"));
    if (codec.contains(QLatin1String("pgs")))
        parts.append(QStringLiteral("PGS"));
    if (codec.contains(QLatin1String("ssa")))
        parts.append(QStringLiteral("ASS"));
    if (codec.contains(QLatin1String("vtt")))
        parts.append(QStringLiteral("VTT"));
    if (!_fields.label.isEmpty() && !parts.contains(_fields.label))
        parts.append(_fields.label);
    return parts.join(QStringLiteral(" · "));
}

} // namespace kivo
