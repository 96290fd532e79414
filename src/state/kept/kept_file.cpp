/*
 * Wraps a payload in a header, padding and checksum, takes such a frame apart again and writes
 * bytes to disk. Taking apart has two steps: unframeLeavingChecksum() tests the header and finds
 * the payload without copying it, and the checksum is tested separately, straight after by
 * unframe() or through a future by checkChecksumBeside(). Until both have passed, the payload must
 * not be relied on. writeFile() takes a FileWriter through open, write and commit, in that order.
 */
#include "state/kept/kept_file.h"

#include "state/kept/kept_bytes.h"
#include "state/kept/kept_checksum.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace kivo::kept {

namespace {

// magic, version, kind, saved at, profile id length, payload length; then the profile
// id (UTF-8), zeros up to a multiple of 8 bytes, the payload and the checksum of
// everything before it (kept_checksum.h). The padding lets a file's texts be used
// in place: their blocks' headers must be aligned to 8 bytes.
constexpr char magic[8] = {'K', 'I', 'V', 'O', 'K', 'E', 'P', 'T'};
constexpr qsizetype fixedBytes = 8 + 4 + 4 + 8 + 4 + 8;
constexpr qsizetype trailerBytes = 4;

// A 10-byte id ends at 36 + 10 = 46, so 2 zeros bring the payload to 48; the outer % 8 turns a
// padding of 8 into 0.
constexpr qsizetype paddingAfter(qsizetype idBytes) {
    return (8 - (fixedBytes + idBytes) % 8) % 8;
}

std::optional<Unframed> refuse(Refusal* refusal, Refusal why) {
    if (refusal)
        *refusal = why;
    return std::nullopt;
}

} // namespace

QByteArray frame(const Header& header, QByteArrayView payload) {
    const QByteArray id = header.profileId.toUtf8();
    QByteArray out;
    const qsizetype padding = paddingAfter(id.size());
    out.reserve(fixedBytes + id.size() + padding + payload.size() + trailerBytes);
    out.append(magic, sizeof magic);
    appendLittleEndian<quint32>(out, formatVersion);
    appendLittleEndian<quint32>(out, static_cast<quint32>(header.kind));
    appendLittleEndian<qint64>(out, header.savedAtMs);
    appendLittleEndian<quint32>(out, static_cast<quint32>(id.size()));
    appendLittleEndian<quint64>(out, static_cast<quint64>(payload.size()));
    out.append(id);
    out.append(padding, '\0');
    out.append(payload.data(), payload.size());
    // Taken over all that was appended so far, so it has to come last.
    appendLittleEndian<quint32>(out, checksum(out));
    return out;
}

namespace detail {

bool checksumHolds(QByteArrayView bytes) {
    const qsizetype checked = bytes.size() - trailerBytes;
    return checked >= 0 &&
           checksum(bytes.first(checked)) == qFromLittleEndian<quint32>(bytes.data() + checked);
}

bool checksumIs(QByteArrayView bytes, quint32 known) {
    const qsizetype checked = bytes.size() - trailerBytes;
    return checked >= 0 && known == qFromLittleEndian<quint32>(bytes.data() + checked);
}

// The views do not own their bytes, which must outlive the future; one from std::async also waits
// for its thread when destroyed.
std::future<bool> checkChecksumBeside(QByteArrayView bytes, QByteArrayView checksummed) {
    // Below this a thread costs more than it saves.
    constexpr qsizetype besideFrom = qsizetype(1) << 20;
    // Sizes that differ mean there is no second view of the whole file, so bytes itself is checked
    // at once, before the caller can write into it.
    const bool apart = checksummed.size() == bytes.size();
    if (apart && bytes.size() >= besideFrom) {
        try {
            return std::async(std::launch::async, [checksummed] { return checksumHolds(checksummed); });
        } catch (const std::system_error&) {
            // No thread to be had: checked here instead.
        }
    }
    std::promise<bool> now;
    now.set_value(checksumHolds(apart ? checksummed : bytes));
    return now.get_future();
}

std::optional<Unframed> unframeLeavingChecksum(QByteArrayView bytes, Kind kind, const QString& profileId,
                                               Refusal* refusal) {
    if (bytes.size() < fixedBytes + trailerBytes || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
        return refuse(refusal, Refusal::damaged);
    const char* at = bytes.data() + sizeof magic;
    // The version is tested before the later fields are read, since another version may lay them
    // out differently.
    if (qFromLittleEndian<quint32>(at) != formatVersion)
        return refuse(refusal, Refusal::otherVersion);
    const auto storedKind = qFromLittleEndian<quint32>(at + 4);
    const auto savedAtMs = qFromLittleEndian<qint64>(at + 8);
    const auto idBytes = qFromLittleEndian<quint32>(at + 16);
    const auto payloadBytes = qFromLittleEndian<quint64>(at + 20);
    const auto body = static_cast<quint64>(bytes.size() - fixedBytes - trailerBytes);
    const auto padding = static_cast<quint64>(paddingAfter(idBytes));
    // The order of the tests keeps the unsigned subtractions from wrapping. In a file of 100
    // bytes, 60 are left for the body; a 10-byte id and 2 zeros leave 48, and the payload length
    // must be exactly that.
    if (idBytes > body || body - idBytes < padding || payloadBytes != body - idBytes - padding)
        return refuse(refusal, Refusal::damaged);
    const QString storedId = QString::fromUtf8(bytes.sliced(fixedBytes, idBytes));
    if (storedKind != static_cast<quint32>(kind) || storedId != profileId) {
        // A damaged file is refused as damaged, whatever its header now says.
        if (!checksumHolds(bytes))
            return refuse(refusal, Refusal::damaged);
        return refuse(refusal,
                      storedKind != static_cast<quint32>(kind) ? Refusal::otherKind : Refusal::otherProfile);
    }
    // This none speaks for the header alone; the checksum is still to be tested.
    if (refusal)
        *refusal = Refusal::none;
    // The payload is a view into bytes, which must stay alive as long as it is used.
    return Unframed{Header{.kind = kind, .savedAtMs = savedAtMs, .profileId = storedId},
                    bytes.sliced(fixedBytes + idBytes + padding, static_cast<qsizetype>(payloadBytes))};
}

} // namespace detail

std::optional<Unframed> unframe(QByteArrayView bytes, Kind kind, const QString& profileId, Refusal* refusal) {
    std::optional<Unframed> framed = detail::unframeLeavingChecksum(bytes, kind, profileId, refusal);
    if (framed && !detail::checksumHolds(bytes))
        return refuse(refusal, Refusal::damaged);
    return framed;
}

FileWriter::FileWriter(const QString& path) : _file(path) {}

bool FileWriter::open() {
    if (!_file.open(QIODevice::WriteOnly))
        return false;
    // Before the first byte: stream addresses may carry the account's password.
    return _file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A short write counts as a failure, as does the -1 of an error.
bool FileWriter::write(QByteArrayView bytes) {
    return _file.write(bytes.data(), bytes.size()) == bytes.size();
}

bool FileWriter::commit() {
    return _file.commit();
}

bool writeFile(const QString& path, QByteArrayView bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // Narrowed even when the folder already existed, so path should lie in a folder meant for such
    // files. The owner's execute right is needed to enter it. The result is not tested, and
    // writing goes on either way.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FileWriter writer(path);
    return writer.open() && writer.write(bytes) && writer.commit();
}

} // namespace kivo::kept
