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
        QTest::newRow("type case differs") << QByteArray(R"({"id":"1","type":"M3U"})") << "1"
                                           << "IPTV" << int(PlaylistProfileType::xtream);
        QTest::newRow("type not text") << QByteArray(R"({"type":1})") << ""
                                       << "IPTV" << int(PlaylistProfileType::xtream);
        QTest::newRow("numbers as text")
            << QByteArray(R"({"id":1700000000000,"name":42,"type":"demo"})") << "1700000000000"
            << "42" << int(PlaylistProfileType::demo);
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
        IptvProfile profile{.id = "7",
                            .name = QStringLiteral("Mine \"TV\" ü"),
                            .type = PlaylistProfileType::m3u,
                            .serverUrl = "s",
                            .username = "u",
                            .password = "p&q",
                            .m3uUrl = "/tmp/a.m3u",
                            .epgUrl = ""};
        const QByteArray text = profile.toJsonText();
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
        QCOMPARE(itemkeys::scoped(QStringLiteral("P"), itemkeys::movie("42")), QStringLiteral("P::movie:42"));
        QCOMPARE(itemkeys::scoped(std::nullopt, itemkeys::live("1")), QStringLiteral("none::live:1"));
        QCOMPARE(itemkeys::episode("7", "1001"), QStringLiteral("episode:7:1001"));
        const auto parts = itemkeys::splitEpisode(QStringLiteral("episode:7:1001:x"));
        QVERIFY(parts);
        QCOMPARE(parts->seriesId, QStringLiteral("7"));
        QCOMPARE(parts->episodeId, QStringLiteral("1001:x"));
    }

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
