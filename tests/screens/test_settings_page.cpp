// The Settings page: the accounts with the one in use, switching and deleting (asked
// first, Back answers like Cancel), and the subtitle preferences with their lines.

#include "page_fixture.h"
#include "../ui/quick_fixture.h"
#include "app/app_scope.h"
#include "screens/settings/settings_controller.h"

#include "support/manual_clock.h"
#include "ui/focus_tile_base.h"
#include "support/run_sync.h"

#include <QtTest>

using namespace kivo;
using namespace std::chrono_literals;
using kivo::test::QuickScene;

namespace {

QStringList accountLines(const SettingsController& settings) {
    QStringList lines;
    for (const QVariant& row : settings.accounts()) {
        const QVariantMap account = row.toMap();
        lines.append(account["name"].toString() + (account["active"].toBool() ? " ✓ " : " · ") +
                     account["subtitle"].toString());
    }
    return lines;
}

} // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT
    // Times a held OK.
    test::ManualClock _keyClock;

    std::unique_ptr<test::StateFixture> _fixture;
    std::unique_ptr<test::TestState> _app;

private slots:
    void initTestCase() {
        test::setApplicationNames();
        FocusTileBase::setClock(_keyClock);
    }

    void init() {
        _fixture = std::make_unique<test::StateFixture>();
        test::StateFixture::storeProfiles({test::demoProfile("1", "Home TV"), test::demoProfile("2", "Cinema")});
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
    }

    void cleanup() {
        AppScope::install(nullptr);
        _app.reset();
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
        _app->setSubtitleScale(stored);
        SettingsController settings;
        settings.setState(_app.get());
        QTEST(settings.sizeText(), "shown");
        settings.nextSize();
        QTEST(_app->subtitleScale(), "next");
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
        _app->setSubtitleLang(stored);
        SettingsController settings;
        settings.setState(_app.get());
        QTEST(settings.languageText(), "shown");
        settings.toggleLanguage();
        QTEST(_app->subtitleLang(), "next");
    }

    // A change made elsewhere (the player's panel) shows here at once.
    void autoDownloadFollowsTheState() {
        SettingsController settings;
        settings.setState(_app.get());
        _app->setAutoSubtitles(true);
        QVERIFY(settings.autoSubtitles());
        QCOMPARE(settings.autoSubtitlesText(),
                 QString("On: movies and episodes get subtitles automatically when they have none"));
        QSignalSpy changed(&settings, &SettingsController::subtitlesChanged);
        _app->setAutoSubtitles(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.autoSubtitlesText(), QString("Off: only subtitles inside the video"));
        settings.toggleAutoSubtitles();
        QVERIFY(_app->autoSubtitles());
    }

    void accountsSwitchAndDeleteAfterAsking() {
        SettingsController settings;
        settings.setState(_app.get());
        const QString active = _app->active()->id;
        const QString other = active == "1" ? "2" : "1";
        QCOMPARE(accountLines(settings).size(), 2);
        QVERIFY(accountLines(settings).filter("✓").first().endsWith("In use · hold OK to delete"));
        QVERIFY(!settings.switchTo(active)); // the one in use: nothing happens

        // Cancel, and Back, leave the account alone.
        settings.askDelete(other);
        QVERIFY(settings.confirmingDelete());
        QCOMPARE(settings.confirmTitle(),
                 QString("Delete \"%1\"?").arg(_app->profileById(other)->name));
        settings.cancelDelete();
        QVERIFY(!settings.confirmingDelete());
        settings.askDelete(other);
        QVERIFY(settings.remoteKey(RemoteKey::Back, KeyPhase::Press));
        QVERIFY(settings.remoteKey(RemoteKey::Back, KeyPhase::Release) == false);
        QVERIFY(!settings.confirmingDelete());
        QCOMPARE(_app->profiles().size(), 2);
        QVERIFY(!settings.remoteKey(RemoteKey::Back, KeyPhase::Press)); // no question: Back goes on

        settings.askDelete(other);
        QVERIFY(settings.confirmDelete());
        QCOMPARE(_app->profiles().size(), 1);
        QCOMPARE(accountLines(settings), QStringList{_app->active()->name + " ✓ In use · hold OK to delete"});
        QVERIFY(!settings.confirmDelete()); // answered once only
    }

    // Deleting every account leaves the first-run add-account screen.
    void theLastDeletionReturnsToTheFirstRunScreen() {
        SettingsController settings;
        settings.setState(_app.get());
        QCOMPARE(_app->rootScreen(), AppState::RootScreen::Shell);
        while (!_app->profiles().isEmpty()) {
            settings.askDelete(_app->profiles().first().id);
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
        for (int i = 0; i < 5; ++i)
            view.tapKey(Qt::Key_Down);
        QVERIFY(view.nextFrame());
        auto* other = view.find("account-1");
        QVERIFY(other);
        const QString otherId = other->property("itemKey").toString();
        QVERIFY(otherId != _app->active()->id);

        // Switch by OK: the switched account's row keeps the focus.
        other->forceActiveFocus();
        view.tapKey(Qt::Key_Return);
        QTRY_COMPARE(_app->active()->id, otherId);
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
        QTRY_COMPARE(_app->profiles().size(), 1);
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
        QTRY_COMPARE(_app->profiles().size(), 2);
        QVERIFY(QMetaObject::invokeMethod(nav, "pop")); // as the screen does after an add
        QCOMPARE(nav->property("depth").toInt(), 1);
        QTRY_COMPARE(view.focusedName(), QString("addAccount"));
        view.tapKey(Qt::Key_Up);
        QVERIFY2(view.focusedName().startsWith("account-"), qPrintable(view.focusedName()));
    }

    void aWalkFromTheRailChangesTheSize() {
        AppScope::install(_app.get());
        _app->setSubtitleScale(1.0);
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        for (int i = 0; i < 5; ++i)
            view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("rail-Settings"));
        QVERIFY(view.nextFrame());
        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.focusedName(), QString("size")); // the row beside the rail button
        view.tapKey(Qt::Key_Return);
        QCOMPARE(_app->subtitleScale(), 1.25);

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
        QCOMPARE(_app->profiles().size(), 2);
        QCOMPARE(view.find("nav")->property("depth").toInt(), 1);
    }
};

QTEST_MAIN(TestSettingsPage)
#include "test_settings_page.moc"
