// The interface reads its texts through Qt's translation tools: a translation compiled
// by lrelease, found for the system's language, changes what C++ and QML show, and a
// language with no translation leaves the English texts as they are.

#include "app/interface_translation.h"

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

QTEST_MAIN(TestInterfaceTranslation)
#include "test_interface_translation.moc"
