#pragma once

#include "net/described_error.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo::cli {

// The arguments after the subcommand's own words: positionals in order, and
// "--name value" / "--flag" options (a repeated option keeps every value).
struct Arguments {
    QStringList positionals;
    QMultiHash<QString, QString> options;
    QStringList flags;

    bool has(const QString& flag) const { return flags.contains(flag); }
    std::optional<QString> value(const QString& name) const;
    QStringList values(const QString& name) const;
    bool json() const { return has(QStringLiteral("json")); }
};

// A failure the user must see: printed on standard error, exit status 1.
class CliFailure : public DescribedError {
public:
    using DescribedError::DescribedError;
    const QString& message() const { return description(); }
};

using Handler = std::function<QCoro::Task<int>(Arguments)>;

struct Command {
    QStringList words;        // e.g. {"catalog", "m3u"}
    QString usage;            // e.g. "catalog m3u URL_OR_PATH [--epg URL] [--json]"
    QStringList valueOptions; // options that take a value, e.g. {"epg"}
    Handler run;
};

// The account's password of a command that takes one. An argument is visible to every
// user of the machine in the process list while the command runs, so it may also come on
// standard input (--password-stdin, its first line) or in KIVO_PASSWORD. `at` is the
// password's place among the positionals and `without` their number without it; the
// password is taken out of them. Throws CliFailure with the usage when they do not fit.
QString takePassword(Arguments& arguments, qsizetype at, qsizetype without, const QString& usage);

// Registers a subcommand; call from a static initialiser of a cmd_*.cpp file.
bool registerCommand(Command command);

// Output helpers: JSON on standard output, progress and diagnostics on standard error.
void printJson(const QJsonValue& value);
void printLine(const QString& text);
void printError(const QString& text);

int run(int argc, char** argv);

} // namespace kivo::cli
