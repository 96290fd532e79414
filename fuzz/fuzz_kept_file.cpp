// A kept catalogue or guide file damaged in ways its checksum does not catch: the input
// is a list of byte edits (and a cut) applied to a good file, whose checksum is then made
// right again. Read in place from a buffer and copied from the bytes, the file is refused
// by both or read the same by both, and each text read in place reaches a 0 inside its
// block, as QString::utf16() takes it to.
#include "base/qt_array_layout.h"
#include "fuzz_input.h"
#include "state/kept/kept_buffer.h"
#include "state/kept/kept_catalog.h"
#include "state/kept/kept_checksum.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

using namespace kivo;

const QString profileId = QStringLiteral("A");
const QDateTime savedAt = QDateTime::fromMSecsSinceEpoch(1797000000000, Qt::UTC);

// Texts that repeat and texts that do not, empty ones, characters beyond Latin-1, and a
// plot longer than a block, so that the file has several blocks of texts.
CatalogSnapshot sampleCatalogue() {
    CatalogSnapshot c;
    c.liveCategories = {{"1", "News", StreamContentKind::live}, {"2", "Спорт ⚽", StreamContentKind::live}};
    c.movieCategories = {{"10", "Drama", StreamContentKind::movie}};
    c.seriesCategories = {{"20", "", StreamContentKind::series}};
    for (int i = 0; i < 600; ++i) {
        const QString id = QString::number(i);
        c.liveChannels.append({id, "قناة " + id, "http://127.0.0.1:9/logo/" + id + ".png", i % 2 ? "2" : "1",
                               i % 2 ? "Спорт ⚽" : "News", "http://127.0.0.1:9/live/u/p/" + id + ".ts",
                               i % 3 ? "ch" + id + ".tv" : QString()});
        c.movies.append({id, "Film « " + id + " »", "http://127.0.0.1:9/p/" + id, "10", "Drama",
                         "http://127.0.0.1:9/movie/u/p/" + id + ".mkv", "7.5", "2019",
                         i == 7 ? QString(70000, QLatin1Char('p')) : QStringLiteral("A plot.")});
    }
    SeriesItem series{"s1", "Show", "http://127.0.0.1:9/c/s1", "20", "", "8", "2020-01-02", "Plot", {}};
    SeriesEpisodeItem one{"e1", 1, 1, "Pilot", "http://127.0.0.1:9/series/u/p/e1.mp4", "00:42:00", {}};
    one.subtitleSources = {{"http://127.0.0.1:9/sub/e1.srt", "English", "en"}};
    series.seasons.insert(1, {one});
    c.series = {series, SeriesItem{"s2", "Bare", "", "20", "", "", "", "", {}}};
    return c;
}

EpgGuide sampleGuide() {
    EpgGuide guide;
    const QDateTime start = savedAt;
    for (const QString& channel : {QStringLiteral("ch1.tv"), QStringLiteral("ch2.tv"), QString()}) {
        for (int i = 0; i < 4; ++i)
            guide.programmesFor(channel).append(
                {"Show " + QString::number(i), start.addSecs(i * 1800), start.addSecs((i + 1) * 1800)});
    }
    return guide;
}

// Every text of the records, in order.
template <typename Visit> void eachText(const CatalogSnapshot& c, Visit visit) {
    for (const auto* list : {&c.liveCategories, &c.movieCategories, &c.seriesCategories})
        for (const StreamCategory& x : *list)
            visit(x.categoryId), visit(x.categoryName);
    for (const LiveChannelItem& x : c.liveChannels)
        for (const QString* s : {&x.streamId, &x.name, &x.logoUrl, &x.categoryId, &x.categoryName,
                                 &x.streamUrl, &x.epgChannelId})
            visit(*s);
    for (const VodMovieItem& x : c.movies)
        for (const QString* s : {&x.streamId, &x.name, &x.posterUrl, &x.categoryId, &x.categoryName,
                                 &x.streamUrl, &x.rating, &x.year, &x.plot})
            visit(*s);
    for (const SeriesItem& x : c.series) {
        for (const QString* s : {&x.seriesId, &x.name, &x.coverUrl, &x.categoryId, &x.categoryName, &x.rating,
                                 &x.releaseDate, &x.plot})
            visit(*s);
        for (const SeriesSeason& season : x.seasons.seasons())
            for (const SeriesEpisodeItem& e : season.episodes) {
                for (const QString* s : {&e.id, &e.title, &e.streamUrl, &e.duration})
                    visit(*s);
                for (const SubtitleSource& source : e.subtitleSources)
                    visit(source.url), visit(source.title), visit(source.lang);
            }
    }
}

template <typename Visit> void eachText(const EpgGuide& guide, Visit visit) {
    for (const QString& channel : guide.channelIds()) {
        visit(channel);
        for (const EpgProgramItem& programme : *guide.find(channel))
            visit(programme.title);
    }
}

// A text read in place must reach a 0 inside its block: the block's units follow its
// header, which the text refers to.
void checkTerminated(const QString& text, const kept::KeptBuffer& buffer) {
    if (text.isEmpty())
        return;
    const auto* at = reinterpret_cast<const char*>(text.constData());
    if (at < buffer.data() || at >= buffer.data() + buffer.size())
        return; // a copy made while reading (a text that was changed), not in place
    const char16_t* blockEnd = qtarray::blockEnd(text);
    if (!blockEnd)
        return; // texts are copied with this Qt
    for (const char16_t* unit = reinterpret_cast<const char16_t*>(at) + text.size();; ++unit) {
        if (unit >= blockEnd)
            kivo::fuzz::finding();
        if (*unit == 0)
            return;
    }
}

template <typename Kept, typename Decode, typename Records>
void check(const QString& path, const QByteArray& bytes, Decode decode, Records records) {
    const std::optional<Kept> copied = decode(QByteArrayView(bytes), nullptr);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        kivo::fuzz::finding();
    file.close();
    std::unique_ptr<kept::KeptBuffer> buffer = kept::KeptBuffer::read(path);
    if (!buffer) { // every file written here reads back
        kivo::fuzz::finding();
        return;
    }
    {
        const std::optional<Kept> inPlace =
            decode(QByteArrayView(buffer->data(), buffer->size()), buffer.get());
        if (inPlace.has_value() != copied.has_value())
            kivo::fuzz::finding();
        if (inPlace) {
            if (!(records(*inPlace) == records(*copied)) || inPlace->savedAt != copied->savedAt)
                kivo::fuzz::finding();
            eachText(records(*inPlace), [&](const QString& text) { checkTerminated(text, *buffer); });
        }
    }
    kept::retainWhileUsed(std::move(buffer));
    if (kept::retainedCount() != 0) // every text read in place is gone with its records
        kivo::fuzz::finding();
}

} // namespace

// Input: one byte choosing the file (catalogue or guide) and whether to cut it, two bytes
// of where to cut, then edits of five bytes each: where (4 bytes, taken modulo the size)
// and the new value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QByteArray goodCatalogue = kept::encodeCatalog(profileId, sampleCatalogue(), savedAt);
    static const QByteArray goodGuide = kept::encodeGuide(profileId, sampleGuide(), savedAt);
    static const QTemporaryDir folder;
    if (size < 3)
        return 0;
    const bool guide = data[0] & 1;
    QByteArray bytes = guide ? goodGuide : goodCatalogue;
    if (data[0] & 2) {
        const qsizetype cut = (data[1] | (data[2] << 8)) * bytes.size() / 65536;
        bytes.truncate(cut);
    }
    for (size_t at = 3; at + 5 <= size; at += 5) {
        if (bytes.isEmpty())
            break;
        const quint32 where = qFromLittleEndian<quint32>(data + at);
        bytes[qsizetype(where % quint32(bytes.size()))] = static_cast<char>(data[at + 4]);
    }
    if (bytes.size() >= 4) {
        const qsizetype covered = bytes.size() - 4;
        qToLittleEndian<quint32>(kept::checksum(QByteArrayView(bytes).first(covered)),
                                 bytes.data() + covered);
    }
    if (guide) {
        check<kept::KeptGuide>(
            folder.filePath(QStringLiteral("A.guide")), bytes,
            [](QByteArrayView b, kept::KeptBuffer* m) { return kept::decodeGuide(b, profileId, nullptr, m); },
            [](const kept::KeptGuide& k) -> const EpgGuide& { return k.guide; });
    } else {
        check<kept::KeptCatalog>(
            folder.filePath(QStringLiteral("A.catalog")), bytes,
            [](QByteArrayView b, kept::KeptBuffer* m) {
                return kept::decodeCatalog(b, profileId, nullptr, m);
            },
            [](const kept::KeptCatalog& k) -> const CatalogSnapshot& { return k.catalog; });
    }
    return 0;
}
