#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kivo::test {

struct CliRun {
    int exitCode = -1; // -1 when the tool did not finish within a minute
    QByteArray out;
    QString err;
};

// Runs the kivo-cli under test (its path is in KIVO_CLI) to completion.
inline CliRun runKivoCli(const QStringList& arguments,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("KIVO_CLI"), arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace kivo::test
