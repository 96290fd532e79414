#include "player/track_info.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <initializer_list>

namespace kivo {

namespace {

const QHash<QString, QString>& languageNames() {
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
        return *it;
    if (code == QLatin1String("und"))
        return QStringLiteral("Unknown");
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
