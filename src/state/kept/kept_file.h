#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <functional>
#include <future>
#include <optional>

// The frame every kept file shares: a fixed header (magic, format version, kind,
// time of saving, the profile it belongs to, payload length and checksum) and the
// payload. A file whose header or checksum does not hold is never decoded.
namespace kivo::kept {

enum class Kind : quint32 { catalog = 1, guide = 2 };

// Raised whenever the layout of a payload changes: older files are then dropped.
inline constexpr quint32 formatVersion = 6;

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

// The same, reading the payload with `read` (which returns none for a damaged payload)
// while the checksum is worked out beside it on another thread: the two take about the
// same time on a large file. What was read is dropped, as damaged, when the checksum does
// not hold. A payload reader stays in bounds whatever the bytes, so reading before the
// checksum is known is safe; the refusals are the ones unframe() gives. `checksummed`
// holds the same bytes as `bytes`, where nothing writes while the checksum runs (a reader
// in place writes the texts' headers into `bytes`); empty: `bytes`, checked
// before the reading.
// `read(framed, startChecksum)` calls startChecksum() once it has started threads of its
// own, so that they are not kept waiting for a core behind the checksum's; when it does
// not, the checksum is started as it returns.
template <typename Result, typename Read>
std::optional<Result> unframeAndRead(QByteArrayView bytes, QByteArrayView checksummed, Kind kind,
                                     const QString& profileId, Refusal* refusal, Read read);

// The same for bytes whose checksum was worked out while they were read (`known`, of all
// but the last 4 bytes): the reading may write into them, and no checksum runs beside it.
template <typename Result, typename Read>
std::optional<Result> unframeAndReadChecked(QByteArrayView bytes, quint32 known, Kind kind,
                                            const QString& profileId, Refusal* refusal, Read read);

// Internals of unframeAndRead().
namespace detail {
std::optional<Unframed> unframeLeavingChecksum(QByteArrayView bytes, Kind kind, const QString& profileId,
                                               Refusal* refusal);
bool checksumHolds(QByteArrayView bytes);
bool checksumIs(QByteArrayView bytes, quint32 known);
// Starts the check of a whole file's checksum on a thread of its own, or answers at once
// for a small file, for no bytes, or where no thread starts. It checks `checksummed` when
// that holds the same bytes, else `bytes`.
std::future<bool> checkChecksumBeside(QByteArrayView bytes, QByteArrayView checksummed);
} // namespace detail

template <typename Result, typename Read>
std::optional<Result> unframeAndRead(QByteArrayView bytes, QByteArrayView checksummed, Kind kind,
                                     const QString& profileId, Refusal* refusal, Read read) {
    const std::optional<Unframed> framed = detail::unframeLeavingChecksum(bytes, kind, profileId, refusal);
    if (!framed)
        return std::nullopt;
    std::future<bool> holds;
    const std::function<void()> startChecksum = [&] {
        if (!holds.valid())
            holds = detail::checkChecksumBeside(bytes, checksummed);
    };
    // Without bytes apart that nothing writes to, the checksum is worked out before the
    // reading may write into them.
    if (checksummed.size() != bytes.size())
        startChecksum();
    std::optional<Result> result = read(*framed, startChecksum);
    startChecksum();
    if (!holds.get()) {
        if (refusal)
            *refusal = Refusal::damaged;
        return std::nullopt;
    }
    return result;
}

template <typename Result, typename Read>
std::optional<Result> unframeAndReadChecked(QByteArrayView bytes, quint32 known, Kind kind,
                                            const QString& profileId, Refusal* refusal, Read read) {
    const std::optional<Unframed> framed = detail::unframeLeavingChecksum(bytes, kind, profileId, refusal);
    if (!framed)
        return std::nullopt;
    if (!detail::checksumIs(bytes, known)) {
        if (refusal)
            *refusal = Refusal::damaged;
        return std::nullopt;
    }
    return read(*framed, [] {});
}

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
