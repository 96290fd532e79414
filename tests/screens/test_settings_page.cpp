// The Settings page: the accounts with the one in use, switching and deleting (asked
// first, Back answers like Cancel), the subtitle preferences with their lines, and the
// one highlighted row on coming back from the add-account screen.

#include "../ui/quick_fixture.h"
#include "page_fixture.h"
#include "screens/account/login_controller.h"
#include "screens/settings/settings_controller.h"
#include "state/app_scope.h"
#include "support/manual_clock.h"
#include "support/run_sync.h"
#include "support/test_http_server.h"
#include "ui/focus_tile_base.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>
#include <httplib.h>

using namespace kivo;
using namespace std::chrono_literals;
using kivo::test::QuickScene;

namespace {

// Turns each account into one comparable line: the name, then " ✓ " for the one in use or " · "
// for another, then the subtitle. Tests find the active account by its tick, so neither the mark
// nor the spaces can change here alone.
QStringList accountLines(const SettingsController& settings) {
    QStringList lines;
    for (const QVariant& row : settings.accounts()) {
        const QVariantMap account = row.toMap();
        lines.append(account["name"].toString() + (account["active"].toBool() ? " ✓ " : " · ") +
                     account["subtitle"].toString());
    }
    return lines;
}

// The tiles of the window that look focused (outline and scale), by name.
QStringList highlightedTiles(const QQuickWindow& window) {
    QStringList names;
    for (FocusTileBase* tile : FocusTileBase::tilesOf(&window)) {
        if (tile->isVisible() && tile->highlighted())
            names.append(tile->objectName());
    }
    names.sort();
    return names;
}

// The tile under a point of the window.
QString tileAt(const QQuickWindow& window, QPoint point) {
    for (FocusTileBase* tile : FocusTileBase::tilesOf(&window)) {
        if (tile->isVisible() && tile->contains(tile->mapFromScene(point)))
            return tile->objectName();
    }
    return {};
}

QPoint centreOf(const QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Where accounts come from: an Xtream provider (user "demo", password "demo"), a
// playlist for the phone, and the free lists.
class AccountSource {
public:
    AccountSource() {
        const QByteArray playlist = "#EXTM3U\n#EXTINF:-1,One\nhttp://127.0.0.1:9/one.ts\n";
        server.route("/player_api.php", [](const httplib::Request& request) {
            if (request.get_param_value("action") == "get_live_streams")
                return test::Reply{.body = R"([{"stream_id":"1","name":"One","category_id":"1"}])"};
            if (request.has_param("action"))
                return test::Reply{.body = "[]"};
            return test::Reply{.body = R"({"user_info":{"auth":1}})"};
        });
        server.route("/xmltv.php", test::Reply{.body = "<tv/>", .contentType = "application/xml"});
        server.route("/list.m3u", test::Reply{.body = playlist, .contentType = "audio/x-mpegurl"});
        server.fallback([playlist](const httplib::Request& request) {
            if (request.path.starts_with("/iptv/"))
                return test::Reply{.body = playlist, .contentType = "audio/x-mpegurl"};
            return test::Reply{.status = 404, .body = "no"};
        });
        qputenv("KIVO_FREE_PLAYLIST_BASE", server.url().toUtf8());
    }
    ~AccountSource() { qunsetenv("KIVO_FREE_PLAYLIST_BASE"); }
    test::TestHttpServer server;
};

} // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT
    // Times a held OK.
    test::ManualClock _keyClock;

    std::unique_ptr<test::StateFixture> _fixture;
    std::unique_ptr<test::TestState> _app;
    // Goes after the application, whose connections to it stay open until then.
    std::unique_ptr<AccountSource> _source;

    // Types into the open box and presses Next or Done.
    static void typeAndNext(QuickScene& view, const QString& text) {
        QTRY_COMPARE(view.focusedName(), QString("entryInput"));
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view.window, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&view.window, &release);
        }
        view.tapKey(Qt::Key_Return);
    }

private slots:
    void initTestCase() {
        test::setApplicationNames();
        FocusTileBase::setClock(_keyClock);
    }

    // Both profiles are stored before the state opens its storage. Which of the two becomes active
    // is not fixed here, so tests ask the state for it.
    void init() {
        _fixture = std::make_unique<test::StateFixture>();
        test::StateFixture::storeProfiles({test::demoProfile("1", "Home TV"), test::demoProfile("2", "Cinema")});
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
    }

    void cleanup() {
        AppScope::install(nullptr);
        _app.reset();
        _source.reset();
        _fixture.reset();
    }

    void sizeSteps_data() {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("next");
        QTest::newRow("small") << 0.85 << "Small" << 1.0;
        QTest::newRow("0.9 reads as small") << 0.9 << "Small" << 1.0;
        QTest::newRow("medium") << 1.0 << "Medium" << 1.25;
        QTest::newRow("1.05 reads as medium") << 1.05 << "Medium" << 1.25;
        QTest::newRow("large") << 1.25 << "Large" << 0.85;
    }
    void sizeSteps() {
        QFETCH(double, stored);
        _app->preferences()->setSubtitleScale(stored);
        SettingsController settings;
        settings.setState(_app.get());
        QTEST(settings.sizeText(), "shown");
        settings.nextSize();
        QTEST(_app->preferences()->subtitleScale(), "next");
    }

    void languageSteps_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("next");
        QTest::newRow("english") << "en" << "English" << "fa";
        QTest::newRow("persian") << "fa" << "Persian (English if none)" << "en";
        QTest::newRow("anything else reads as english") << "de" << "English" << "en";
    }
    void languageSteps() {
        QFETCH(QString, stored);
        _app->preferences()->setSubtitleLang(stored);
        SettingsController settings;
        settings.setState(_app.get());
        QTEST(settings.languageText(), "shown");
        settings.toggleLanguage();
        QTEST(_app->preferences()->subtitleLang(), "next");
    }

    // A change made elsewhere (the player's panel) shows here at once.
    void autoDownloadFollowsTheState() {
        SettingsController settings;
        settings.setState(_app.get());
        _app->preferences()->setAutoSubtitles(true);
        QVERIFY(settings.autoSubtitles());
        QCOMPARE(settings.autoSubtitlesText(),
                 QString("On: movies and episodes get subtitles automatically when they have none"));
        QSignalSpy changed(&settings, &SettingsController::subtitlesChanged);
        _app->preferences()->setAutoSubtitles(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.autoSubtitlesText(), QString("Off: only subtitles inside the video"));
        settings.toggleAutoSubtitles();
        QVERIFY(_app->preferences()->autoSubtitles());
    }

    void accountsSwitchAndDeleteAfterAsking() {
        SettingsController settings;
        settings.setState(_app.get());
        const QString active = _app->profileState()->active()->id;
        const QString other = active == "1" ? "2" : "1";
        QCOMPARE(accountLines(settings).size(), 2);
        QVERIFY(accountLines(settings).filter("✓").first().endsWith("In use · hold OK to delete"));
        QVERIFY(!settings.switchTo(active)); // the one in use: nothing happens

        // Cancel, and Back, leave the account alone.
        settings.askDelete(other);
        QVERIFY(settings.confirmingDelete());
        QCOMPARE(settings.confirmTitle(),
                 QString("Delete \"%1\"?").arg(_app->profileState()->profileById(other)->name));
        settings.cancelDelete();
        QVERIFY(!settings.confirmingDelete());
        settings.askDelete(other);
        QVERIFY(settings.remoteKey(RemoteKey::Back, KeyPhase::Press));
        QVERIFY(settings.remoteKey(RemoteKey::Back, KeyPhase::Release) == false);
        QVERIFY(!settings.confirmingDelete());
        QCOMPARE(_app->profileState()->profiles().size(), 2);
        QVERIFY(!settings.remoteKey(RemoteKey::Back, KeyPhase::Press)); // no question: Back goes on

        settings.askDelete(other);
        QVERIFY(settings.confirmDelete());
        QCOMPARE(_app->profileState()->profiles().size(), 1);
        QCOMPARE(accountLines(settings),
                 QStringList{_app->profileState()->active()->name + " ✓ In use · hold OK to delete"});
        QVERIFY(!settings.confirmDelete()); // answered once only
    }

    // Deleting every account leaves the first-run add-account screen.
    void theLastDeletionReturnsToTheFirstRunScreen() {
        SettingsController settings;
        settings.setState(_app.get());
        QCOMPARE(_app->rootScreen(), AppState::RootScreen::Shell);
        while (!_app->profileState()->profiles().isEmpty()) {
            settings.askDelete(_app->profileState()->profiles().first().id);
            QVERIFY(settings.confirmDelete());
        }
        QVERIFY(settings.accounts().isEmpty());
        QCOMPARE(_app->rootScreen(), AppState::RootScreen::AddAccount);
    }

    // Switching, deleting and adding rebuild the account rows: the focus stays on the
    // account acted on, or the row that takes its place, and the arrows go on from there.
    void theFocusStaysOnTheAccountsAfterEachChange() {
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        for (int i = 0; i < 6; ++i) // Live TV, Guide, Movies, Series, Favorites, Settings
            view.tapKey(Qt::Key_Down);
        QVERIFY(view.nextFrame());
        auto* other = view.find("account-1");
        QVERIFY(other);
        const QString otherId = other->property("itemKey").toString();
        QVERIFY(otherId != _app->profileState()->active()->id);

        // Switch by OK: the switched account's row keeps the focus.
        other->forceActiveFocus();
        view.tapKey(Qt::Key_Return);
        QTRY_COMPARE(_app->profileState()->active()->id, otherId);
        QTRY_VERIFY(view.focused() && view.focused()->property("itemKey").toString() == otherId);
        QVERIFY(view.focused()->property("highlighted").toBool());

        // Delete it (hold OK, then "Delete"): the row now in its place takes the focus.
        view.press(Qt::Key_Return);
        _keyClock.advance(okHoldTime);
        view.release(Qt::Key_Return);
        QTRY_COMPARE(view.focusedName(), QString("cancel"));
        view.tapKey(Qt::Key_Right);
        QCOMPARE(view.focusedName(), QString("delete"));
        view.tapKey(Qt::Key_Return);
        QTRY_COMPARE(_app->profileState()->profiles().size(), 1);
        QTRY_VERIFY(view.focused() && view.focused()->inherits("kivo::FocusTileBase"));
        QVERIFY2(view.focusedName().startsWith("account-") || view.focusedName() == "addAccount",
                 qPrintable(view.focusedName()));
        const QString afterDelete = view.focusedName();
        view.tapKey(Qt::Key_Down);
        QVERIFY(view.focusedName() != afterDelete);

        // Add one by mouse: the add-account screen opens; back with the account added,
        // "Add an account" has the focus again.
        auto* add = view.find("addAccount");
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, add->mapToScene(QPointF(40, 20)).toPoint());
        auto* nav = view.find("nav");
        QCOMPARE(nav->property("depth").toInt(), 2);
        test::runSync(_app->addProfile(test::demoProfile("3", "Bedroom")));
        QTRY_COMPARE(_app->profileState()->profiles().size(), 2);
        QVERIFY(QMetaObject::invokeMethod(nav, "pop")); // as the screen does after an add
        QCOMPARE(nav->property("depth").toInt(), 1);
        QTRY_COMPARE(view.focusedName(), QString("addAccount"));
        view.tapKey(Qt::Key_Up);
        QVERIFY2(view.focusedName().startsWith("account-"), qPrintable(view.focusedName()));
    }

    // Back from the add-account screen, whichever way it was used, exactly one row looks
    // focused: "Add an account", which has the focus. The pointer rests where it was
    // last moved: beside the form, or on the "From phone" tab that it clicked; either
    // way over the first account row once the settings show again, and a row that
    // comes under a pointer at rest (shown again, rebuilt, moved) does not light up.
    void backFromAddingOneRowIsHighlighted_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("added");
        QTest::newRow("from the phone, its tab clicked") << "phone by pointer" << 1;
        QTest::newRow("from the phone, keys only") << "phone by keys" << 1;
        QTest::newRow("a free list, keys only") << "free" << 1;
        QTest::newRow("xtream, keys only") << "xtream" << 1;
        QTest::newRow("back without adding") << "back" << 0;
    }
    void backFromAddingOneRowIsHighlighted() {
        QFETCH(QString, way);
        QFETCH(int, added);
        _source = std::make_unique<AccountSource>();
        const test::TestHttpServer& source = _source->server;
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        for (int i = 0; i < 6; ++i) // Live TV, Guide, Movies, Series, Favorites, Settings
            view.tapKey(Qt::Key_Down);
        QVERIFY(view.nextFrame());
        view.tapKey(Qt::Key_Return);
        while (view.focusedName() != "addAccount") {
            const QString before = view.focusedName();
            view.tapKey(Qt::Key_Up);
            QVERIFY2(view.focusedName() != before, qPrintable(before));
        }
        view.tapKey(Qt::Key_Return);
        auto* nav = view.find("nav");
        QCOMPARE(nav->property("depth").toInt(), 2);
        QTRY_COMPARE(view.focusedName(), QString("tab-0"));
        QVERIFY(view.nextFrame());
        auto* login = view.find("loginScreen")->property("controller").value<LoginController*>();
        QVERIFY(login);
        test::ManualClock closing;
        login->setClock(closing);
        const qsizetype before = _app->profileState()->profiles().size();
        // Left of the form, level with the tabs: nothing there on this screen.
        const QPoint beside(view.find("tab-0")->mapToScene(QPointF(-60, 0)).x(),
                            centreOf(view.find("tab-0")).y());
        QTest::mouseMove(&view.window, beside + QPoint(1, 0));
        QTest::mouseMove(&view.window, beside);
        QVERIFY(view.nextFrame());
        QCOMPARE(highlightedTiles(view.window), QStringList{"tab-0"});
        QPoint resting = beside;

        if (way.startsWith("phone")) {
            if (way == "phone by pointer") {
                resting = centreOf(view.find("tab-3"));
                QTest::mouseMove(&view.window, resting);
                QTest::mouseClick(&view.window, Qt::LeftButton, {}, resting);
            } else {
                for (int i = 0; i < 3; ++i)
                    view.tapKey(Qt::Key_Right);
                QCOMPARE(view.focusedName(), QString("tab-3"));
                view.tapKey(Qt::Key_Return);
            }
            QCOMPARE(login->mode(), int(LoginController::PhoneMode));
            QTRY_VERIFY(!login->phoneStarting());
            const QVariantMap form{
                {"type", "m3u"},  {"name", "From the phone"},          {"server", ""}, {"username", ""},
                {"password", ""}, {"m3u", source.url() + "/list.m3u"}, {"epg", ""}};
            if (login->phoneRunning()) {
                // The phone posts the form to the address shown; the server listens on
                // every address, the test's phone uses the loopback one.
                QUrl phone(login->phoneUrl());
                phone.setHost("127.0.0.1");
                QNetworkAccessManager network;
                QNetworkRequest request(phone);
                request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
                std::unique_ptr<QNetworkReply> reply(
                    network.post(request, QJsonDocument(QJsonObject::fromVariantMap(form)).toJson()));
                QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
                QCOMPARE(reply->readAll(), QByteArray(R"({"ok":true,"error":null})"));
            } else {
                // No network address for phones here: what the server hands the screen.
                QCOMPARE(test::runSync(login->_fromPhone(form)), std::optional<QString>());
            }
            QCOMPARE(nav->property("depth").toInt(), 2); // the phone sees its answer first
            closing.advance(LoginController::phoneCloseDelay);
        } else if (way == "free") {
            view.tapKey(Qt::Key_Right);
            view.tapKey(Qt::Key_Right);
            view.tapKey(Qt::Key_Return);
            QVERIFY(view.nextFrame());
            view.tapKey(Qt::Key_Down);
            for (int i = 0; i < 4 && view.focusedName() != "free-0"; ++i)
                view.tapKey(Qt::Key_Left);
            QCOMPARE(view.focusedName(), QString("free-0"));
            view.tapKey(Qt::Key_Return);
        } else if (way == "xtream") {
            view.tapKey(Qt::Key_Down);
            view.tapKey(Qt::Key_Down);
            QCOMPARE(view.focusedName(), QString("field-1"));
            view.tapKey(Qt::Key_Return);
            for (const QString& text : {source.url(), QString("demo"), QString("demo")})
                typeAndNext(view, text);
        } else {
            view.tapKey(Qt::Key_Escape);
        }
        QTRY_COMPARE_WITH_TIMEOUT(nav->property("depth").toInt(), 1, 20000);
        QCOMPARE(_app->profileState()->profiles().size(), before + added);

        QTRY_COMPARE(view.focusedName(), QString("addAccount"));
        QVERIFY(view.nextFrame());
        QVERIFY(view.nextFrame());
        const QString under = tileAt(view.window, resting);
        QVERIFY2(under.startsWith("account-"), qPrintable(under)); // the pointer rests on a row
        QCOMPARE(highlightedTiles(view.window), QStringList{"addAccount"});
        view.tapKey(Qt::Key_Up);
        QVERIFY2(view.focusedName().startsWith("account-"), qPrintable(view.focusedName()));
        QVERIFY(view.nextFrame());
        QCOMPARE(highlightedTiles(view.window), QStringList{view.focusedName()});
        QVERIFY(test::settle(*_app));
    }

    void aWalkFromTheRailChangesTheSize() {
        AppScope::install(_app.get());
        _app->preferences()->setSubtitleScale(1.0);
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        for (int i = 0; i < 6; ++i) // Live TV, Guide, Movies, Series, Favorites, Settings
            view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("rail-Settings"));
        QVERIFY(view.nextFrame());
        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.focusedName(), QString("size")); // the row beside the rail button
        view.tapKey(Qt::Key_Return);
        QCOMPARE(_app->preferences()->subtitleScale(), 1.25);

        // Up to the first account; a held OK asks, Back answers like Cancel and the
        // focus is back on the row.
        while (view.focusedName() != "account-0") {
            const QString before = view.focusedName();
            view.tapKey(Qt::Key_Up);
            QVERIFY2(view.focusedName() != before, qPrintable(before));
        }
        view.press(Qt::Key_Return);
        for (int i = 0; i < 20; ++i) {
            _keyClock.advance(40ms);
            view.repeat(Qt::Key_Return);
        }
        view.release(Qt::Key_Return);
        QTRY_COMPARE(view.focusedName(), QString("cancel"));
        view.tapKey(Qt::Key_Escape);
        QTRY_COMPARE(view.focusedName(), QString("account-0"));
        QCOMPARE(_app->profileState()->profiles().size(), 2);
        QCOMPARE(view.find("nav")->property("depth").toInt(), 1);
    }
};

QTEST_MAIN(TestSettingsPage)
#include "test_settings_page.moc"
