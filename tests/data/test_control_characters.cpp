// Texts from outside lose their control characters where they come in: a playlist, a
// provider's JSON, a guide and a phone's form each hand on a name without NUL, C0 and C1
// controls or bidirectional overrides, and with its markup kept as the letters it is
// (the screens show it as plain text). Persian and Arabic text with its joiners and
// marks, and the line breaks of a description, stay as they were.

#include "data/control_characters.h"
#include "data/m3u_parser.h"
#include "data/xmltv_parser.h"
#include "data/xtream_assembly.h"
#include "remote/phone_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Declared before any raw string literal, which moc cannot read past.
class TestControlCharacters : public QObject {
    Q_OBJECT

private slots:
    void namesFromEverySource_data();
    void namesFromEverySource();
    void descriptionsKeepTheirLines();
    void aNameMadeOfAnIdIsCleanToo();
    void aCleanTextIsNotCopied();
};

using namespace kivo;

namespace {

const QString kRich = QString::fromLatin1(
    R"(<b>BOLD</b><font color="#ff0000">RED</font><img src="http://127.0.0.1:9/beacon.png">)");

QByteArray jsonString(const QString& text) {
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

QString fromM3u(const QString& name) {
    M3uParser parser;
    // An attribute cannot hold a double quote: the group gets the name with single ones.
    const QString group = QString(name).replace('"', '\'');
    const QByteArray playlist = "#EXTM3U\n#EXTINF:-1 tvg-id=\"c1\" group-title=\"" + group.toUtf8() + "\"," +
                                name.toUtf8() + "\nhttp://127.0.0.1:9/live/1.ts\n";
    parser.feed(playlist.constData(), playlist.size());
    const CatalogSnapshot catalogue = parser.finish();
    if (catalogue.liveChannels.size() != 1)
        return QStringLiteral("(no channel)");
    const LiveChannelItem& channel = catalogue.liveChannels.first();
    if (channel.categoryName != QString(channel.name).replace('"', '\''))
        return QStringLiteral("(group differs: %1)").arg(channel.categoryName);
    return channel.name;
}

// Both ways a provider's JSON is read: the stream list as it streams by, and the
// category answer decoded whole.
QString fromXtream(const QString& name) {
    const QByteArray categories = R"([{"category_id":"1","category_name":)" + jsonString(name) + "}]";
    const QByteArray streams = R"([{"stream_id":7,"category_id":"1","name":)" + jsonString(name) + "}]";
    const auto live =
        xtream::assembleLive(categories, streams, xtream::AddressParts{"http://127.0.0.1:9", "u", "p"});
    if (live.items.size() != 1)
        return QStringLiteral("(no channel)");
    if (live.items.first().categoryName != live.items.first().name)
        return QStringLiteral("(category differs: %1)").arg(live.items.first().categoryName);
    return live.items.first().name;
}

QString xmlEscaped(const QString& text) {
    QString out;
    for (const QChar c : text) {
        // XML cannot carry the C0 controls at all, not even as references.
        if (c.unicode() < 0x20 && c != '\t' && c != '\n')
            continue;
        if (c.unicode() >= 0x7F && c.unicode() <= 0x9F)
            out += QStringLiteral("&#%1;").arg(c.unicode()); // as a reference, as guides send them
        else
            out += QString(c).toHtmlEscaped();
    }
    return out;
}

QString fromXmltv(const QString& name) {
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-14T20:30:00Z"), Qt::ISODate);
    XmltvParser parser(now, {.lanes = 1});
    const QByteArray guide =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv><programme start=\"20260314200000 "
        "+0000\" stop=\"20260314210000 +0000\" channel=\"c1\"><title>" +
        xmlEscaped(name).toUtf8() + "</title></programme></tv>\n";
    parser.feed(guide);
    const EpgGuide parsed = parser.finish();
    const QList<EpgProgramItem>* programmes = parsed.find(QStringLiteral("c1"));
    return programmes && programmes->size() == 1 ? programmes->first().title
                                                 : QStringLiteral("(no programme)");
}

QString fromPhone(const QString& name) {
    const auto parsed = phone::parseBody(R"({"type":"m3u","name":)" + jsonString(name) + "}");
    return parsed.details ? parsed.details->value(QStringLiteral("name")).toString()
                          : QStringLiteral("(refused)");
}

} // namespace

void TestControlCharacters::namesFromEverySource_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    struct Case {
        const char* tag;
        QString name;
        QString shown;
    };
    const QList<Case> cases = {
        {"markup is letters", kRich, kRich},
        {"script from a phone", QStringLiteral("<script>alert(1)</script>"),
         QStringLiteral("<script>alert(1)</script>")},
        {"NUL", QStringLiteral("News") + QChar(0) + QStringLiteral("One"), QStringLiteral("NewsOne")},
        {"C0 controls", QStringLiteral("\x01News\x1b[31m\x08One\x1f"), QStringLiteral("News[31mOne")},
        {"DEL and C1", QStringLiteral("News\x7f") + QChar(0x85) + QChar(0x9F) + QStringLiteral("One"),
         QStringLiteral("NewsOne")},
        {"right-to-left override", QChar(0x202E) + QStringLiteral("gpj.exe"), QStringLiteral("gpj.exe")},
        {"every embedding, override and isolate",
         QString(QChar(0x202A)) + QChar(0x202B) + 'A' + QChar(0x202C) + QChar(0x202D) + QChar(0x2066) + 'B' +
             QChar(0x2067) + QChar(0x2068) + QChar(0x2069),
         QStringLiteral("AB")},
        {"Persian with a non-joiner", QStringLiteral("شبکه‌های خبری"),
         QStringLiteral("شبکه‌های خبری")},
        {"Arabic with a right-to-left mark and a joiner",
         QStringLiteral("قناة") + QChar(0x200F) + QChar(0x200D) + QStringLiteral(" ١"),
         QStringLiteral("قناة") + QChar(0x200F) + QChar(0x200D) + QStringLiteral(" ١")},
        {"accents and signs", QStringLiteral("Télé · Ünïcode ★ – 📺"), QStringLiteral("Télé · Ünïcode ★ – 📺")},
        {"controls among Persian",
         QStringLiteral("شبکه") + QChar(0) + QChar(0x202E) + QStringLiteral("‌ها"),
         QStringLiteral("شبکه‌ها")},
        {"long and clean", QString(300, 'a'), QString(300, 'a')},
        {"a control far in", QString(37, 'a') + QChar(0x07) + QString(40, 'b'),
         QString(37, 'a') + QString(40, 'b')},
    };
    for (const char* source : {"m3u", "xtream", "xmltv", "phone"}) {
        for (const Case& c : cases)
            QTest::addRow("%s: %s", source, c.tag) << QString::fromLatin1(source) << c.name << c.shown;
    }
}

void TestControlCharacters::namesFromEverySource() {
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QString got;
    if (source == "m3u")
        got = fromM3u(name);
    else if (source == "xtream")
        got = fromXtream(name);
    else if (source == "xmltv")
        got = fromXmltv(name);
    else
        got = fromPhone(name);
    QCOMPARE(got, shown);
}

void TestControlCharacters::descriptionsKeepTheirLines() {
    const QString plot = QStringLiteral("First line\r\nSecond\u202E line\n\tThird: ") + QChar(0x85) +
                         QStringLiteral("ادامه‌ی داستان");
    const QString kept = QStringLiteral("First line\nSecond line\n\tThird: ادامه‌ی داستان");
    // A series' plot in the stream list, read as it streams by.
    const QByteArray streams = R"([{"series_id":3,"name":"S","plot":)" + jsonString(plot) + "}]";
    const auto series = xtream::assembleSeries(std::nullopt, streams, {});
    QCOMPARE(series.items.size(), 1);
    QCOMPARE(series.items.first().plot, kept);
    // And in the series' details, decoded whole.
    const QByteArray details = R"({"info":{"plot":)" + jsonString(plot) + R"(},"episodes":{}})";
    const SeriesItem detailed = xtream::assembleSeriesDetails(details, series.items.first(), {});
    QCOMPARE(detailed.plot, kept);
}

// A stream without a name is shown by its id, which may hold anything too.
void TestControlCharacters::aNameMadeOfAnIdIsCleanToo() {
    const QString id = QStringLiteral("شبکه7\x7f") + QChar(0x85) + QChar(0x2066);
    const QByteArray live = R"([{"stream_id":)" + jsonString(id) + "}]";
    const QByteArray shows = R"([{"series_id":)" + jsonString(id) + "}]";
    const auto channels = xtream::assembleLive(std::nullopt, live, {});
    const auto movies = xtream::assembleMovies(std::nullopt, live, {});
    const auto series = xtream::assembleSeries(std::nullopt, shows, {});
    QCOMPARE(channels.items.size(), 1);
    QCOMPARE(movies.items.size(), 1);
    QCOMPARE(series.items.size(), 1);
    QCOMPARE(channels.items.first().name, QStringLiteral("Channel شبکه7"));
    QCOMPARE(movies.items.first().name, QStringLiteral("Movie شبکه7"));
    QCOMPARE(series.items.first().name, QStringLiteral("Series شبکه7"));
    // The id itself is kept as the provider wrote it: it names the stream on its server.
    QCOMPARE(channels.items.first().streamId, id);
}

void TestControlCharacters::aCleanTextIsNotCopied() {
    const QString clean = QStringLiteral("شبکه‌ها and News One");
    const QString same = dropControlCharacters(clean);
    QCOMPARE(same.constData(), clean.constData());
    QCOMPARE(dropControlCharacters(QString()), QString());
    QCOMPARE(dropControlCharacters(QString(QChar(0))), QString());
}

QTEST_GUILESS_MAIN(TestControlCharacters)
#include "test_control_characters.moc"
