/*
 * Dispatches the command line to subcommands that register themselves in a shared list while
 * static initialisers run. run() sorts the list, loads the module with the remaining commands if
 * the first word is unknown, picks the command with the most matching words, splits the rest into
 * positionals, options and flags, and waits for the command's coroutine. Results go to standard
 * output and diagnostics to standard error, so the output can be piped. The exit status is 2 for a
 * command line that cannot be matched or split, 1 for a failure thrown by the command, and
 * otherwise what the command returns.
 */
#include "cli.h"

#include "data/iptv_client_service.h"
#include "data/iptv_models.h"
#include "net/http_client.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <qcoro/qcorotask.h>
#include <utility>

namespace kivo::cli {

namespace {

// A function-local static is built on first use, so static initialisers in other source files can
// register commands whatever order they run in.
QList<Command>& registry() {
    static QList<Command> commands;
    return commands;
}

void sortCommands() {
    std::sort(registry().begin(), registry().end(),
              [](const Command& a, const Command& b) { return a.usage < b.usage; });
}

// Where the module of the other commands lies: beside the catalogue library, in the
// build as installed. (Not left to the run path: under AddressSanitizer, dlopen() is
// called from the sanitizer's library, whose run path is not the program's.)
QByteArray applicationCommandsPath() {
    Dl_info library{};
    const auto inLibrary = reinterpret_cast<void*>(&IptvClientService::parseM3uFile);
    // Without a library path the bare module name is returned, and dlopen() then searches its
    // usual places. The same happens for a path without a slash: lastIndexOf() gives -1, so
    // left(0) is empty.
    if (!dladdr(inLibrary, &library) || !library.dli_fname)
        return KIVO_CLI_APPLICATION_COMMANDS;
    const QByteArray path(library.dli_fname);
    return path.left(path.lastIndexOf('/') + 1) + KIVO_CLI_APPLICATION_COMMANDS;
}

// The commands that need the rest of the application (profiles, the player, subtitles)
// are in a module of their own: the catalogue commands then load only the catalogue
// library and start in a few milliseconds. Its commands register as it loads.
void loadApplicationCommands() {
    static bool loaded = false;
    // Set before the attempt, so a module that fails to load is tried, and reported, once; run()
    // can call this twice.
    if (std::exchange(loaded, true))
        return;
    // RTLD_NOW resolves the module's functions here, so a missing symbol is reported as a load
    // failure instead of ending a running command.
    if (!dlopen(applicationCommandsPath().constData(), RTLD_NOW | RTLD_GLOBAL)) {
        printError(QStringLiteral("The profile, player and subtitle commands could not be loaded: ") +
                   QString::fromLocal8Bit(dlerror()));
        return;
    }
    // The module's commands were appended behind the sorted ones.
    sortCommands();
}

// Whether the first word names none of the commands at hand.
bool needsOtherCommands(const QStringList& args) {
    return args.isEmpty() ||
           std::none_of(registry().cbegin(), registry().cend(), [&](const Command& command) {
               // Looks at the first word alone: "catalog nonsense" does not load the module here,
               // but findCommand() then fails and run() loads it for the usage text.
               return command.words.constFirst() == args.constFirst();
           });
}

void printUsage() {
    printError(QStringLiteral("Usage: kivo-cli COMMAND [ARGUMENTS] [--json]\n\nCommands:"));
    for (const Command& command : registry())
        printError(QStringLiteral("  kivo-cli ") + command.usage);
    printError(QStringLiteral(
        "\nAddresses are printed with what is secret in them shown as \"•••\": user information,\n"
        "credential parameters (password, username, token, key, ...) and the account's own user\n"
        "name and password. --raw prints them whole, to export a catalogue to another player.\n"
        "A PASSWORD argument is seen by every user in the process list: --password-stdin reads\n"
        "it from the first line of standard input, and without either it comes from KIVO_PASSWORD."));
}

// Picks the longest command whose words begin the arguments, so a two-word command wins over a
// one-word prefix of it. For "catalog m3u list.m3u", `consumed` is 2 and "list.m3u" is left to
// parse. The pointer leads into the registry, and registering another command may invalidate it.
const Command* findCommand(const QStringList& args, qsizetype& consumed) {
    const Command* best = nullptr;
    for (const Command& command : registry()) {
        if (command.words.size() > args.size())
            continue;
        if (args.mid(0, command.words.size()) != command.words)
            continue;
        if (!best || command.words.size() > best->words.size())
            best = &command;
    }
    consumed = best ? best->words.size() : 0;
    return best;
}

// "--epg=URL" is split at the first '=', so the value may hold more of them. "--epg URL" takes the
// next word as it is, even one starting with "--", if the command lists "epg" as a value option;
// otherwise "epg" becomes a flag and URL a positional. A lone "--" is a positional.
Arguments parseArguments(const QStringList& args, const QStringList& valueOptions) {
    Arguments parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg.startsWith(QLatin1String("--")) && arg.size() > 2) {
            QString name = arg.mid(2);
            const qsizetype equals = name.indexOf(QLatin1Char('='));
            if (equals >= 0) {
                parsed.options.insert(name.left(equals), name.mid(equals + 1));
            } else if (valueOptions.contains(name)) {
                if (i + 1 >= args.size())
                    throw CliFailure(QStringLiteral("The option --%1 needs a value.").arg(name));
                parsed.options.insert(name, args[++i]);
            } else {
                parsed.flags.append(name);
            }
        } else {
            parsed.positionals.append(arg);
        }
    }
    return parsed;
}

// The handler and arguments are taken by value so that they live in the coroutine frame across the
// suspension. Handlers are tried in order, so the general std::exception comes last.
QCoro::Task<int> runGuarded(Handler handler, Arguments arguments) {
    try {
        QCoro::Task<int> running = handler(std::move(arguments));
        const int status = co_await std::move(running);
        co_return status;
    } catch (const CliFailure& failure) {
        printError(failure.message());
    } catch (const IptvLoginException& failure) {
        printError(failure.message());
    } catch (const TransferError& failure) {
        printError(failure.description());
    } catch (const std::exception& failure) {
        printError(QString::fromUtf8(failure.what()));
    }
    co_return 1;
}

} // namespace

std::optional<QString> Arguments::value(const QString& name) const {
    const auto it = options.constFind(name);
    if (it == options.constEnd())
        return std::nullopt;
    // QMultiHash returns the most recently inserted value first.
    return values(name).constLast();
}

QStringList Arguments::values(const QString& name) const {
    QStringList result = options.values(name);
    // For "--epg a --epg b" the hash gives b, a; reversed, the list follows the command line, and
    // value() takes b, the last one given.
    std::reverse(result.begin(), result.end());
    return result;
}

QString takePassword(Arguments& arguments, qsizetype at, qsizetype without, const QString& usage) {
    const auto require = [&](qsizetype count) {
        if (arguments.positionals.size() != count)
            throw CliFailure(QStringLiteral("Usage: kivo-cli ") + usage);
    };
    if (arguments.has(QStringLiteral("password-stdin"))) {
        // A password given as an argument too makes one positional too many and ends in the usage
        // message.
        require(without);
        QTextStream input(stdin);
        return input.readLine();
    }
    // The variable counts only when the argument is absent, so an explicit PASSWORD wins over it.
    if (arguments.positionals.size() == without && qEnvironmentVariableIsSet("KIVO_PASSWORD"))
        return qEnvironmentVariable("KIVO_PASSWORD");
    require(without + 1);
    // With at = 2 and without = 4, five positionals are needed; the third is removed and the later
    // ones move down by one.
    return arguments.positionals.takeAt(at);
}

bool registerCommand(Command command) {
    registry().append(std::move(command));
    return true;
}

void printJson(const QJsonValue& value) {
    // QJsonDocument holds an object or an array, so a single value is wrapped in an array and the
    // brackets are cut off again: [5] is printed as 5.
    QByteArray text;
    if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    else if (value.isArray())
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    else
        text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

void printLine(const QString& text) {
    const QByteArray utf8 = text.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fflush(stdout);
}

void printError(const QString& text) {
    const QByteArray utf8 = text.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stderr);
    std::fflush(stderr);
}

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kivo Player"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kivo"));
    sortCommands();

    const QStringList args = app.arguments().mid(1);
    if (needsOtherCommands(args))
        loadApplicationCommands();
    qsizetype consumed = 0;
    // Looked up after the module is loaded, since loading appends to the registry and sorts it,
    // which would leave an earlier pointer on the wrong command.
    const Command* command = findCommand(args, consumed);
    if (!command) {
        loadApplicationCommands(); // the usage lists every command
        printUsage();
        return 2;
    }
    Arguments arguments;
    try {
        arguments = parseArguments(args.mid(consumed), command->valueOptions);
    } catch (const CliFailure& failure) {
        printError(failure.message());
        printError(QStringLiteral("Usage: kivo-cli ") + command->usage);
        return 2;
    }
    return QCoro::waitFor(runGuarded(command->run, std::move(arguments)));
}

} // namespace kivo::cli
