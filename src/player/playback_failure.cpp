/*
 * Turns mpv's log lines and its final error code into one translated sentence for the viewer. Each
 * line is tried first as an HTTP status, then against a table of known phrases, and the first hit
 * is stored until reset() clears it. MpvState feeds lines in as they arrive and asks for the
 * message only once mpv's event queue is empty, so a logged cause can take precedence over the
 * bare code.
 */
#include "player/playback_failure.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <mpv/client.h>

namespace kivo {

namespace {

// ffmpeg's HTTP protocol: "HTTP error 404 Not Found". The reason phrase is the server's
// own text: only a short run of letters and spaces is shown.
QString httpCause(QStringView text) {
    // The phrase is optional and ends at the first character outside the class, or after 40. "HTTP
    // error 404 Not Found" gives "404" and "Not Found"; a phrase starting with a digit is dropped,
    // but the status still counts.
    static const QRegularExpression status(QStringLiteral(R"(HTTP error (\d{3})(?: ([A-Za-z][A-Za-z \-']{0,39}))?)"));
    const QRegularExpressionMatch match = status.match(text);
    if (!match.hasMatch())
        return {};
    // The class admits spaces, so a phrase cut short before a bracket, say, can end in one.
    const QString reason = match.captured(2).trimmed();
    return QCoreApplication::translate("kivo::PlaybackFailure", "The server answered %1.")
        .arg(reason.isEmpty() ? match.captured(1) : match.captured(1) + QLatin1Char(' ') + reason);
}

struct KnownCause {
    QLatin1StringView marker;
    const char* message; // in English, marked for translation
};

// Errors of the system and of the TLS library, as ffmpeg and mpv pass them on.
constexpr KnownCause knownCauses[] = {
    {QLatin1StringView("Connection refused"),
     QT_TRANSLATE_NOOP("kivo::PlaybackFailure", "The server refused the connection.")},
    {QLatin1StringView("Connection reset"),
     QT_TRANSLATE_NOOP("kivo::PlaybackFailure", "The server closed the connection.")},
    {QLatin1StringView("timed out"),
     QT_TRANSLATE_NOOP("kivo::PlaybackFailure", "The server did not answer in time.")},
    {QLatin1StringView("Failed to resolve hostname"),
     QT_TRANSLATE_NOOP("kivo::PlaybackFailure", "The server's name could not be found.")},
    {QLatin1StringView("Name or service not known"),
     QT_TRANSLATE_NOOP("kivo::PlaybackFailure", "The server's name could not be found.")},
    {QLatin1StringView("Temporary failure in name resolution"),
     QT_TRANSLATE_NOOP("kivo::PlaybackFailure", "The server's name could not be found.")},
    {QLatin1StringView("Network is unreachable"),
     QT_TRANSLATE_NOOP("kivo::PlaybackFailure", "The network could not be reached.")},
    {QLatin1StringView("No route to host"),
     QT_TRANSLATE_NOOP("kivo::PlaybackFailure", "The server could not be reached.")},
    {QLatin1StringView("certificate"),
     QT_TRANSLATE_NOOP("kivo::PlaybackFailure", "The secure connection could not be made.")},
    {QLatin1StringView("handshake"),
     QT_TRANSLATE_NOOP("kivo::PlaybackFailure", "The secure connection could not be made.")},
    {QLatin1StringView("No such file or directory"),
     QT_TRANSLATE_NOOP("kivo::PlaybackFailure", "The file does not exist.")},
    {QLatin1StringView("Permission denied"),
     QT_TRANSLATE_NOOP("kivo::PlaybackFailure", "The file cannot be read.")},
};

} // namespace

void PlaybackFailure::noteLogLine(QStringView text) {
    // An empty _cause means that nothing has been recognised yet.
    if (!_cause.isEmpty())
        return;
    _cause = httpCause(text);
    if (!_cause.isEmpty())
        return;
    // Row order decides when a line holds two markers: "handshake timed out" gives the timeout
    // message, because that row comes first.
    for (const KnownCause& known : knownCauses) {
        if (text.contains(known.marker, Qt::CaseInsensitive)) {
            // The context must equal the one in the table's QT_TRANSLATE_NOOP entries, or the
            // lookup finds no translation and the English text is shown.
            _cause = QCoreApplication::translate("kivo::PlaybackFailure", known.message);
            return;
        }
    }
}

QString PlaybackFailure::message(int mpvError) const {
    if (!_cause.isEmpty())
        return _cause;
    switch (mpvError) {
    case MPV_ERROR_UNKNOWN_FORMAT:
        return QCoreApplication::translate("kivo::PlaybackFailure", "The stream's format is not supported.");
    case MPV_ERROR_NOTHING_TO_PLAY:
        return QCoreApplication::translate("kivo::PlaybackFailure", "The stream has no picture or sound.");
    // Any other code, such as mpv's general loading failure, says nothing more precise.
    default:
        return QCoreApplication::translate("kivo::PlaybackFailure", "The stream could not be opened.");
    }
}

} // namespace kivo
