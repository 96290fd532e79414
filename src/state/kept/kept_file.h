#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <optional>

// The frame every kept file shares: a fixed header (magic, format version, kind,
// time of saving, the profile it belongs to, payload length and checksum) and the
// payload. A file whose header or checksum does not hold is never decoded.
namespace kivo::kept {

enum class Kind : quint32 { catalog = 1, guide = 2 };

// Raised whenever the layout of a payload changes: older files are then dropped.
inline constexpr quint32 formatVersion = 4;

struct Header {
    Kind kind = Kind::catalog;
    qint64 savedAtMs = 0; // UTC milliseconds since the epoch
    QString profileId;
};

// The whole file: header then payload.
QByteArray frame(const Header& header, QByteArrayView payload);

// Why a file was not usable (for the tool that shows kept files, and for tests).
enum class Refusal { none, missing, damaged, otherVersion, otherKind, otherProfile };

// The payload of a framed file, after checking everything the frame promises; the
// header's fields are filled in. The view points into `bytes`.
struct Unframed {
    Header header;
    QByteArrayView payload;
};
std::optional<Unframed> unframe(QByteArrayView bytes, Kind kind, const QString& profileId,
                                Refusal* refusal = nullptr);

// Writes a file so that a reader sees either the previous whole file or the new whole
// file: the bytes go to a temporary file beside it, readable by its owner only, which
// is renamed into place on commit. A writer that dies before commit leaves the
// previous file as it was.
class FileWriter {
public:
    explicit FileWriter(const QString& path);
    bool open();
    bool write(QByteArrayView bytes);
    bool commit();

private:
    QSaveFile _file;
};

// Creates the folder (owner-only) and writes the file; false on any failure.
bool writeFile(const QString& path, QByteArrayView bytes);

} // namespace kivo::kept
