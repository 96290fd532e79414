// The interface reads its texts through Qt's translation tools: a translation compiled
// by lrelease, found for the system's language, changes what C++ and QML show, and a
// language with no translation leaves the English texts as they are. Texts kept in
// tables (the rail's labels, the account check's sentences) are translated where they
// are shown, and a shown count takes the language's plural form.

#include "app/interface_translation.h"
#include "screens/account/account_check.h"
#include "ui/rail_model.h"

#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

using namespace kivo;

class TestInterfaceTranslation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aShippedLanguageChangesTheTexts();
    void anotherLanguageKeepsTheEnglishTexts();
    void tablesAndCountsAreTranslatedWhereShown();

private:
    QTemporaryDir m_folder;
};

namespace {

const char* const kPersianTs = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa" sourcelanguage="en">
<context><name>CatalogStatus</name>
<message><source>Try again</source><translation>دوباره امتحان کنید</translation></message>
</context>
<context><name>kivo::Route</name>
<message><source>Live TV</source><translation>تلویزیون زنده</translation></message>
</context>
<context><name>kivo::account</name>
<message><source>Enter the playlist link.</source><translation>نشانی فهرست را وارد کنید.</translation></message>
</context>
<context><name>kivo::HomeController</name>
<message numerus="yes"><source>%n channels</source><translation><numerusform>%n کانال</numerusform></translation></message>
</context>
</TS>
)";

QString shownByQml(QQmlEngine& engine) {
    QQmlComponent component(&engine);
    // A QML file's texts belong to the context named after the file.
    component.setData("import QtQuick\nText { text: qsTr(\"Try again\") }",
                      QUrl(QStringLiteral("file:///kivo/CatalogStatus.qml")));
    std::unique_ptr<QObject> text(component.create());
    return text ? text->property("text").toString() : component.errorString();
}

} // namespace

void TestInterfaceTranslation::initTestCase() {
    QVERIFY(m_folder.isValid());
    const QString ts = m_folder.filePath(QStringLiteral("kivo_fa.ts"));
    QFile file(ts);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kPersianTs);
    file.close();
    QString lrelease = QStringLiteral("/usr/lib/qt6/bin/lrelease");
    if (!QFile::exists(lrelease))
        lrelease = QStandardPaths::findExecutable(QStringLiteral("lrelease"));
    QVERIFY2(!lrelease.isEmpty(), "lrelease (qt6-l10n-tools) is not installed");
    QProcess process;
    process.start(lrelease, {QStringLiteral("-silent"), ts});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QFile::exists(m_folder.filePath(QStringLiteral("kivo_fa.qm"))));
}

void TestInterfaceTranslation::aShippedLanguageChangesTheTexts() {
    InterfaceTranslation translation;
    // The country's own file is looked for first, then the language's.
    QVERIFY(translation.install(QLocale(QLocale::Persian, QLocale::Iran), m_folder.path()));
    const QString persian = QStringLiteral("دوباره امتحان کنید");
    QCOMPARE(QCoreApplication::translate("CatalogStatus", "Try again"), persian);
    QQmlEngine engine;
    QCOMPARE(shownByQml(engine), persian);
}

void TestInterfaceTranslation::anotherLanguageKeepsTheEnglishTexts() {
    {
        InterfaceTranslation translation;
        QVERIFY(!translation.install(QLocale(QLocale::German, QLocale::Germany), m_folder.path()));
        QQmlEngine engine;
        QCOMPARE(shownByQml(engine), QStringLiteral("Try again"));
    }
    // A translation that ends takes its texts with it.
    {
        InterfaceTranslation translation;
        QVERIFY(translation.install(QLocale(QLocale::Persian), m_folder.path()));
    }
    QCOMPARE(QCoreApplication::translate("CatalogStatus", "Try again"), QStringLiteral("Try again"));
}

void TestInterfaceTranslation::tablesAndCountsAreTranslatedWhereShown() {
    // The rail button's shown label, and its name (which names the button for tests and
    // tools, so it must not follow the language).
    const auto railRole = [](const QString& english, int role) {
        RailModel rail;
        for (int row = 0; row < rail.rowCount(); ++row) {
            const QModelIndex index = rail.index(row);
            if (routeInfo(rail.data(index, RailModel::PageRole).value<RouteId>())->label == english)
                return rail.data(index, role).toString();
        }
        return QString();
    };
    const auto railLabel = [&](const QString& english) { return railRole(english, RailModel::LabelRole); };
    const auto channels = [](int count) {
        return QCoreApplication::translate("kivo::HomeController", "%n channels", nullptr, count);
    };
    // Without a translation: the English, counts as they always read.
    QCOMPARE(railLabel(QStringLiteral("Live TV")), QStringLiteral("Live TV"));
    QCOMPARE(account::missingPlaylistMessage(), QStringLiteral("Enter the playlist link."));
    QCOMPARE(channels(1), QStringLiteral("1 channels"));
    QCOMPARE(channels(12), QStringLiteral("12 channels"));

    InterfaceTranslation translation;
    QVERIFY(translation.install(QLocale(QLocale::Persian), m_folder.path()));
    // The route table keeps the English; the rail shows the translation.
    QCOMPARE(railLabel(QStringLiteral("Live TV")), QStringLiteral("تلویزیون زنده"));
    QCOMPARE(railRole(QStringLiteral("Live TV"), RailModel::NameRole), QStringLiteral("Live TV"));
    QCOMPARE(account::missingPlaylistMessage(), QStringLiteral("نشانی فهرست را وارد کنید."));
    QCOMPARE(channels(12), QStringLiteral("12 کانال"));
}

QTEST_MAIN(TestInterfaceTranslation)
#include "test_interface_translation.moc"
