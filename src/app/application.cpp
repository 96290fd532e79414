#include "app/application.h"

#include "app/app_scope.h"
#include "app/demo_profile.h"
#include "state/app_state.h"
#include "ui/image_network.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <clocale>

namespace kivo {

int runApplication(int argc, char** argv) {
    // The video item renders through mpv's OpenGL render API, so the scene graph
    // must be OpenGL before any window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kivo Player"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kivo"));
    // mpv refuses to start under a locale whose decimal separator is not '.'.
    std::setlocale(LC_NUMERIC, "C");

    // --demo: try the player at once with the built-in demo profile, without an account.
    const bool demo = QCoreApplication::arguments().contains(QStringLiteral("--demo"));

    if (demo) {
        try {
            prepareDemoProfile();
        } catch (const std::exception& failure) {
            // Start-up opens the same database again and keeps the splash when it cannot.
            qWarning("Could not store the demo profile: %s", failure.what());
        }
    }
    AppState state;
    AppScope::install(&state);

    // Declared before the engine, so it outlives it: the engine asks it for network
    // managers until its own destructor has run.
    ImageNetworkFactory images(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    QQmlApplicationEngine engine;
    engine.setNetworkAccessManagerFactory(&images);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    // Start-up runs while the window already shows the splash.
    QTimer::singleShot(0, &state, &AppState::start);
    engine.load(QUrl(QStringLiteral("qrc:/Kivo/app/Main.qml")));
    const int code = app.exec();
    AppScope::install(nullptr);
    return code;
}

} // namespace kivo
