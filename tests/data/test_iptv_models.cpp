/*
 * Pins the text forms that profiles and item keys take and how they are read back. Profiles are
 * read from JSON with defaults for what is absent or unusable, are written with a fixed key order,
 * and give a base address made from the server text. Item keys go from kind and ids to text, gain
 * a profile's prefix and lose it again. The last test covers the order in which a season map keeps
 * its seasons.
 */
#include "data/iptv_models.h"
#include "data/item_keys.h"

#include <QJsonDocument>
#include <QtTest>

using namespace kivo;

class TestIptvModels : public QObject {
    Q_OBJECT
private slots:
    void fromJsonDefaults() {
        const IptvProfile profile = IptvProfile::fromJson({});
        QCOMPARE(profile.id, QString());
        QCOMPARE(profile.name, QStringLiteral("IPTV"));
        QCOMPARE(profile.type, PlaylistProfileType::xtream);
        QVERIFY(profile.serverUrl.isEmpty() && profile.username.isEmpty() && profile.password.isEmpty());
        QVERIFY(profile.m3uUrl.isEmpty() && profile.epgUrl.isEmpty());
    }

    void fromJsonValues_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        // The type is compared with its letter case, so M3U is unknown and falls back to xtream,
        // as does a type that is no text.
        QTest::newRow("type case differs") << QByteArray(R"({"id":"1","type":"M3U"})") << "1"
                                           << "IPTV" << int(PlaylistProfileType::xtream);
        QTest::newRow("type not text") << QByteArray(R"({"type":1})") << ""
                                       << "IPTV" << int(PlaylistProfileType::xtream);
        // Numbers become text digit by digit: 1700000000000 is past the 32-bit range and must come
        // out neither cut nor with an exponent.
        QTest::newRow("numbers as text")
            << QByteArray(R"({"id":1700000000000,"name":42,"type":"demo"})") << "1700000000000"
            << "42" << int(PlaylistProfileType::demo);
        // A null counts like an absent name, not as empty text.
        QTest::newRow("null name") << QByteArray(R"({"name":null,"type":"m3u"})") << ""
                                   << "IPTV" << int(PlaylistProfileType::m3u);
    }
    void fromJsonValues() {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(int, type);
        const IptvProfile profile = IptvProfile::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(profile.id, id);
        QCOMPARE(profile.name, name);
        QCOMPARE(int(profile.type), type);
    }

    void jsonTextKeepsKeyOrderAndRoundTrips() {
        // The quotes, the ampersand and the letter outside ASCII must survive writing and reading
        // unchanged.
        IptvProfile profile{.id = "7",
                            .name = QStringLiteral("Mine \"TV\" ü"),
                            .type = PlaylistProfileType::m3u,
                            .serverUrl = "s",
                            .username = "u",
                            .password = "p&q",
                            .m3uUrl = "/tmp/a.m3u",
                            .epgUrl = ""};
        const QByteArray text = profile.toJsonText();
        // The order is checked on the raw text, because a parsed QJsonObject no longer shows the
        // order in which its keys were written.
        QVERIFY(text.startsWith(R"({"id":"7","name":)"));
        QVERIFY(text.indexOf("\"type\"") < text.indexOf("\"serverUrl\""));
        QVERIFY(text.indexOf("\"password\"") < text.indexOf("\"m3uUrl\""));
        QCOMPARE(IptvProfile::fromJson(QJsonDocument::fromJson(text).object()), profile);
    }

    void normalizedBaseUrl_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks and slash") << "  example.com:8080/ "
                                          << "http://example.com:8080";
        QTest::newRow("two slashes lose one") << "http://h//"
                                              << "http://h/";
        QTest::newRow("empty") << "   "
                               << "";
        QTest::newRow("https kept") << "https://h"
                                    << "https://h";
        QTest::newRow("capital scheme") << "HTTP://h"
                                        << "http://HTTP://h";
    }
    void normalizedBaseUrl() {
        QFETCH(QString, server);
        QFETCH(QString, expected);
        IptvProfile profile;
        profile.serverUrl = server;
        QCOMPARE(profile.normalizedBaseUrl(), expected);
    }

    void itemKeys() {
        QCOMPARE(itemkeys::scoped(QStringLiteral("P"), ItemKey::movie("42").text()),
                 QStringLiteral("P::movie:42"));
        // Without a profile the scope is the word none, so the key still has a prefix.
        QCOMPARE(itemkeys::scoped(std::nullopt, ItemKey::live("1").text()), QStringLiteral("none::live:1"));
        QCOMPARE(ItemKey::episode("7", "1001").text(), QStringLiteral("episode:7:1001"));
        // The first two colons separate, the rest belongs to the episode's id: 1001:x stays whole.
        const auto parts = ItemKey::parse(QStringLiteral("episode:7:1001:x"));
        QVERIFY(parts);
        QCOMPARE(parts->id(), QStringLiteral("7"));
        QCOMPARE(parts->episodeId(), QStringLiteral("1001:x"));
    }

    // The texts stored in the database and the kept files read back as the key that
    // wrote them, and write back unchanged; other texts are no item key.
    void itemKeyTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("episodeId");
        QTest::addColumn<int>("contentKind");
        using K = ItemKey::Kind;
        using C = StreamContentKind;
        QTest::newRow("channel") << "live:7" << true << int(K::live) << "7"
                                 << "" << int(C::live);
        QTest::newRow("film") << "movie:12" << true << int(K::movie) << "12"
                              << "" << int(C::movie);
        QTest::newRow("series") << "series:3" << true << int(K::series) << "3"
                                << "" << int(C::series);
        // An episode counts as series content; it has no content kind of its own.
        QTest::newRow("episode") << "episode:3:1001" << true << int(K::episode) << "3"
                                 << "1001" << int(C::series);
        // The second colon is what makes an episode key complete: with nothing behind it the key
        // is valid with an empty episode id, without it the text is refused.
        QTest::newRow("episode without id") << "episode:3:" << true << int(K::episode) << "3"
                                            << "" << int(C::series);
        // Outside episodes only the first colon separates, so a:b is one id.
        QTest::newRow("id with a colon") << "movie:a:b" << true << int(K::movie) << "a:b"
                                         << "" << int(C::movie);
        QTest::newRow("empty id") << "live:" << true << int(K::live) << ""
                                  << "" << int(C::live);
        QTest::newRow("episode without its own id") << "episode:3" << false << 0 << ""
                                                    << "" << 0;
        QTest::newRow("an address") << "file:///tmp/a.mkv" << false << 0 << ""
                                    << "" << 0;
        // A scoped key must lose its prefix before parsing, as P is no kind.
        QTest::newRow("scoped") << "P::movie:1" << false << 0 << ""
                                << "" << 0;
        QTest::newRow("word only") << "movie" << false << 0 << ""
                                   << "" << 0;
        QTest::newRow("other case") << "Movie:1" << false << 0 << ""
                                    << "" << 0;
        QTest::newRow("empty") << "" << false << 0 << ""
                               << "" << 0;
    }
    void itemKeyTexts() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<ItemKey> key = ItemKey::parse(text);
        QCOMPARE(key.has_value(), valid);
        // The remaining columns of a refused text are placeholders and are not compared.
        if (!key)
            return;
        QTEST(int(key->kind()), "kind");
        QTEST(key->id(), "id");
        QTEST(key->episodeId(), "episodeId");
        QTEST(int(key->contentKind()), "contentKind");
        QCOMPARE(key->text(), text);
        QCOMPARE(itemkeys::unscoped(itemkeys::scoped(QString("P"), key->text()), "P::"), text);
    }

    // A season inserted again keeps its place and gets the new episodes instead of the old: after
    // 2, 1, 2 there are two seasons, 2 is still first, and its first episode is c.
    void seasonMapReplacesInPlace() {
        SeasonMap seasons;
        seasons.insert(2, {SeriesEpisodeItem{.id = "a"}});
        seasons.insert(1, {SeriesEpisodeItem{.id = "b"}});
        seasons.insert(2, {SeriesEpisodeItem{.id = "c"}});
        QCOMPARE(seasons.size(), 2);
        QCOMPARE(seasons.seasons().at(0).season, 2);
        QCOMPARE(seasons.seasons().at(0).episodes.at(0).id, QStringLiteral("c"));
    }
};

QTEST_GUILESS_MAIN(TestIptvModels)
#include "test_iptv_models.moc"
