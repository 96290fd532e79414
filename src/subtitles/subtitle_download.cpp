#include "net/local_file.h"
#include "subtitles/opensubtitles_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {

namespace {

// Bytes 80..FF of Windows code page 1256, as published by the Unicode Consortium.
constexpr std::array<char16_t, 128> publishedWindows1256{
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688, // 88
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, // 98
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F, // B8
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, // C0
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, // C8
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7, // D0
    0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643, // D8
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7, // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF, // E8
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7, // F0
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2, // F8
};

// The player's own reading of the code page differs from the published one in three
// places: AA is the feminine ordinal, AC a second Arabic comma, C0 Latin A with grave.
constexpr std::array<char16_t, 128> windows1256 = [] {
    std::array<char16_t, 128> table = publishedWindows1256;
    table[0xAA - 0x80] = 0x00AA;
    table[0xAC - 0x80] = 0x060C;
    table[0xC0 - 0x80] = 0x00C0;
    return table;
}();

// Well-formed UTF-8 (RFC 3629) decoded, or none at the first ill-formed sequence:
// a stray continuation byte, an invalid lead byte, an overlong form, an encoded
// surrogate, a value above U+10FFFF or a sequence cut off at the end.
std::optional<QString> decodeStrictUtf8(QByteArrayView bytes) {
    const auto* in = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    // Every sequence yields at most as many UTF-16 units as it has bytes.
    QString text(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype i = 0;
    while (i < size) {
        const uchar lead = in[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        int length = 0;
        char32_t codePoint = 0;
        char32_t smallest = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
            smallest = 0x10000;
        } else {
            return std::nullopt;
        }
        if (size - i < length)
            return std::nullopt;
        for (int k = 1; k < length; ++k) {
            const uchar next = in[i + k];
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return std::nullopt;
        if (codePoint > 0xFFFF) {
            *out++ = QChar::highSurrogate(codePoint);
            *out++ = QChar::lowSurrogate(codePoint);
        } else {
            *out++ = static_cast<char16_t>(codePoint);
        }
        i += length;
    }
    text.truncate(out - reinterpret_cast<const char16_t*>(text.constData()));
    return text;
}

QString sanitizedPart(const QString& text) {
    QString part = text;
    for (QChar& c : part) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'_' || u == u'-';
        if (!kept)
            c = u'_';
    }
    return part;
}

} // namespace

QString OpenSubtitlesService::subtitleFolder() {
    return QDir(QDir::tempPath()).filePath(QStringLiteral("kivo_subtitles"));
}

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The folder at path, made when missing, when it is a real folder of this user's; then
// closed to everyone else. The shared temporary folder is writable by all: another user
// may have put a folder, a file or a link under our name first.
bool claimFolder(const QString& path) {
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        // mkdir with 0700 from the start: no moment in which others may enter.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
            ::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
            return QFileInfo(path).isDir() && claimFolder(path); // made meanwhile by a twin
    }
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid())
        return false;
    return QFile::setPermissions(path, ownerOnly | QFileDevice::ExeOwner);
}

} // namespace

QString OpenSubtitlesService::ownSubtitleFolder() {
    const QString shared = subtitleFolder();
    if (claimFolder(shared))
        return shared;
    const QString own = shared + QStringLiteral("-%1").arg(::getuid());
    if (claimFolder(own))
        return own;
    throw SubtitleDownloadError(QStringLiteral("Could not create the subtitle folder %1.").arg(own));
}

QString OpenSubtitlesService::subtitleFileName(const OnlineSubtitleResult& result) {
    // Only ASCII letters, digits, "_" and "-" survive in the language, and the identity is
    // a hash: the file always lands inside the folder, and the address's query (which
    // may hold a service key) is not written into a name that others may list.
    const QByteArray digest =
        QCryptographicHash::hash(result.id.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("sub_") + sanitizedPart(result.lang) + QLatin1Char('_') +
           QString::fromLatin1(digest.left(32)) + QStringLiteral(".srt");
}

QCoro::Task<QString> OpenSubtitlesService::downloadSubtitleToLocalFile(OnlineSubtitleResult result) {
    const QString folder = ownSubtitleFolder();
    const QString path = QDir(folder).filePath(subtitleFileName(result));

    if (result.downloadUrl.isEmpty())
        throw SubtitleDownloadError(
            QStringLiteral("Add your free OpenSubtitles API key in Settings to download this subtitle."));
    // The address comes from an online service: it may name a web file, never a local one.
    const QUrl url(result.downloadUrl);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw SubtitleDownloadError(QStringLiteral("The subtitle's address is not a web address."));

    QByteArray bytes;
    try {
        // Awaited into a local: g++ 12 miscompiles co_await inside a larger expression.
        QCoro::Task<HttpResponse> download = _http.get(url, _limits.subtitleFile);
        HttpResponse response = co_await std::move(download);
        bytes = std::move(response.body);
    } catch (const TransferError& failure) {
        throw SubtitleDownloadError(
            QStringLiteral("The subtitle could not be downloaded: %1").arg(failure.description()));
    }

    const QByteArray text = decodeSubtitleBytesSmart(bytes).toUtf8();
    bytes.clear();
    // Written beside the target and renamed over it: the shared temporary folder may
    // hold a link planted in place of our file, which a rename replaces instead of following.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly) ||
        file.write(text) != text.size() || !file.commit())
        throw SubtitleDownloadError(
            QStringLiteral("Could not write the subtitle file %1: %2").arg(path, file.errorString()));
    co_return path;
}

QString OpenSubtitlesService::decodeSubtitleFile(const QString& path) {
    QByteArray bytes;
    try {
        bytes = readRegularFile(path, maxSubtitleBytes);
    } catch (const TransferError& failure) {
        throw SubtitleDownloadError(QStringLiteral("Could not read the subtitle file: ") +
                                    failure.description());
    }
    return decodeSubtitleBytesSmart(bytes);
}

QString OpenSubtitlesService::decodeSubtitleBytesSmart(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    QByteArrayView body(bytes);
    // Editors on Windows save "Unicode" text as UTF-16 with its byte-order mark; read
    // byte by byte it would become every other letter and a NUL.
    for (const auto& [mark, encoding] : {std::pair{QByteArrayView("\xFF\xFE"), QStringConverter::Utf16LE},
                                         std::pair{QByteArrayView("\xFE\xFF"), QStringConverter::Utf16BE}}) {
        if (body.startsWith(mark)) {
            QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
            return decoder.decode(body.sliced(2));
        }
    }
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    if (std::optional<QString> text = decodeStrictUtf8(body))
        return *std::move(text);
    return _decodeWindows1256(body);
}

QString OpenSubtitlesService::_decodeWindows1256(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char byte : bytes) {
        const auto value = static_cast<uchar>(byte);
        *out++ = value < 0x80 ? char16_t(value) : windows1256[value - 0x80];
    }

    // Letters only Persian has mark Persian text, whose yeh and kaf old encoders wrote
    // with the Arabic forms.
    static const QString persianOnly = QStringLiteral("\u067E\u0686\u0698\u06AF");
    const bool persian = std::any_of(persianOnly.cbegin(), persianOnly.cend(),
                                     [&text](QChar letter) { return text.contains(letter); });
    if (persian) {
        text.replace(QChar(0x064A), QChar(0x06CC));
        text.replace(QChar(0x0643), QChar(0x06A9));
    }
    return text;
}

} // namespace kivo
