#include "app/application.h"

#include "app/app_log.h"
#include "app/demo_profile.h"
#include "app/interface_translation.h"
#include "player/screen/play_launcher.h"
#include "player/screen/play_request.h"
#include "state/app_scope.h"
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
#include <memory>

namespace kivo {

namespace {

// The first argument that is neither an option nor an option's value.
QString addressArgument(const QStringList& arguments) {
    const QStringList withValue{QStringLiteral("--play"), QStringLiteral("--start")};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (withValue.contains(arguments.at(i)))
            ++i;
        else if (!arguments.at(i).startsWith(QLatin1String("--")))
            return arguments.at(i);
    }
    return {};
}

} // namespace

int runApplication(int argc, char** argv) {
    // The video item renders through mpv's OpenGL render API, so the scene graph
    // must be OpenGL before any window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kivo Player"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kivo"));
    // mpv refuses to start under a locale whose decimal separator is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    InterfaceTranslation translation;
    translation.install(QLocale());

    // --demo: try the player at once with the built-in demo profile, without an account.
    const bool demo = QCoreApplication::arguments().contains(QStringLiteral("--demo"));

    AppState state;
    if (demo)
        prepareDemoProfile(state);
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
    // --play KEY: open one channel or film ("live:ID", "movie:ID") as soon as the catalogue
    // that lists it has loaded, for a quick look at a stream from the command line.
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype playAt = arguments.indexOf(QStringLiteral("--play"));
    if (playAt >= 0 && playAt + 1 < arguments.size()) {
        const QString key = arguments.at(playAt + 1);
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&state, &AppState::changed, &state, [&state, key, connection] {
            const bool loaded =
                state.catalogState()->hasChannelsOrMovies() || state.catalogState()->hasError();
            if (state.rootScreen() != AppState::RootScreen::Shell || state.catalogState()->loading() ||
                !loaded)
                return;
            QObject::disconnect(*connection);
            // After the shell has been built from this change.
            QTimer::singleShot(0, &state, [&state, key] {
                if (!PlayLauncher::playKey(state, key))
                    qCWarning(lcApp, "Nothing to play for %s", qPrintable(key));
            });
        });
    }
    // An address or a file on the command line plays at once, like any media player;
    // leaving the player closes the program. --start SECONDS starts there.
    const QString address = addressArgument(arguments);
    if (!address.isEmpty()) {
        const qsizetype startAt = arguments.indexOf(QStringLiteral("--start"));
        const auto start = std::chrono::seconds(startAt >= 0 ? arguments.value(startAt + 1).toLongLong() : 0);
        QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreated, &app,
            [address, start](QObject* root) {
                if (!root)
                    return;
                PlayRequest* request = PlayLauncher::playAddress(address, start);
                QObject::connect(request, &QObject::destroyed, qApp, &QCoreApplication::quit);
            },
            Qt::QueuedConnection);
    }
    // Start-up runs while the window already shows the splash.
    QTimer::singleShot(0, &state, &AppState::start);
    engine.load(QUrl(QStringLiteral("qrc:/Kivo/App/Main.qml")));
    const int code = app.exec();
    AppScope::install(nullptr);
    return code;
}

} // namespace kivo
