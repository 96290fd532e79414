/*
 * Builds a small fixed catalogue in memory, with no request made: categories first, then the
 * channels, films and one series that refer to them, and last a guide. The parts are tied together
 * by plain strings: an item repeats the id of its category, and a channel's last value is the key
 * under which its programmes are filed. Only the guide depends on the argument `now`; everything
 * else is the same on each call.
 */
#include "data/iptv_client_service.h"

namespace kivo {

namespace {

// Public HLS test streams, each chosen for what the player must handle.
// Apple's advanced example: fragmented MP4, several WebVTT subtitle tracks and EIA-608 captions.
const QString bipbopAdvanced = QStringLiteral(
    "https://devstreaming-cdn.apple.com/videos/streaming/examples/img_bipbop_adv_example_fmp4/master.m3u8");
// Sintel in transport-stream segments with several audio languages and subtitle tracks.
const QString sintelTs = QStringLiteral("https://bitdash-a.akamaihd.net/content/sintel/hls/playlist.m3u8");
// Mux's adaptive-bit-rate test stream (Big Buck Bunny).
const QString muxTest = QStringLiteral("https://test-streams.mux.dev/x36xhzz/x36xhzz.m3u8");
// Like the other constants here, built when the program starts, so buildDemoCatalog() must not be
// called from another source file's static initialiser, which may run earlier.
const QString tearsOfSteel = QStringLiteral(
    "https://demo.unified-streaming.com/k8s/features/stable/video/tears-of-steel/tears-of-steel.ism/.m3u8");
// The film mov_tos has this picture; mov_sintel leaves the same place empty.
const QString tearsOfSteelPoster =
    QStringLiteral("https://mango.blender.org/wp-content/uploads/2013/05/01_thom_celia_bridge.jpg");
// Sintel with several subtitle languages, from a second origin.
const QString sintelSubtitles =
    QStringLiteral("https://demo.unified-streaming.com/k8s/features/stable/video/sintel/sintel.ism/.m3u8");

} // namespace

CatalogSnapshot IptvClientService::buildDemoCatalog(const QDateTime& now) {
    // Each id is held in one variable because it is written twice, in the category and in its
    // items; if the two differed, the items would point to a category that is not in the lists.
    const QString multiId = QStringLiteral("demo_multi");
    const QString multiName = QStringLiteral("Multi-Subtitle & CC Test Channels");
    const QString showcaseId = QStringLiteral("demo_4k");
    const QString showcaseName = QStringLiteral("4K & Adaptive Showcase");
    const QString cinemaId = QStringLiteral("vod_scifi");
    const QString seriesCategoryId = QStringLiteral("ser_open");
    const QString seriesCategoryName = QStringLiteral("Blender Open Series");

    CatalogSnapshot snapshot;
    // The kind in each category agrees with the list it is put in: live here, movie and series in
    // the two below.
    snapshot.liveCategories = {{multiId, multiName, StreamContentKind::live},
                               {showcaseId, showcaseName, StreamContentKind::live}};
    snapshot.movieCategories = {
        {cinemaId, QStringLiteral("Open Cinema (Multi-Subtitles & Multi-Audio)"), StreamContentKind::movie}};
    snapshot.seriesCategories = {{seriesCategoryId, seriesCategoryName, StreamContentKind::series}};

    // The values are matched to the members by position, so the empty braces must stay to keep the
    // ones after them in place. The last value links a channel to the guide: "apple_cc" and
    // "sintel_tv" get a programme below, "mux_hd" gets none.
    snapshot.liveChannels = {
        {QStringLiteral("ch_bipbop_multicc"),
         QStringLiteral("Apple Multi-Track Subtitles & EIA-608 CC Lab"),
         {},
         multiId,
         multiName,
         bipbopAdvanced,
         QStringLiteral("apple_cc")},
        {QStringLiteral("ch_sintel_multisub"),
         QStringLiteral("Apple Multi-Language Subtitles & Audio (TS-HLS)"),
         {},
         multiId,
         multiName,
         sintelTs,
         QStringLiteral("sintel_tv")},
        {QStringLiteral("ch_mux_uhd"),
         QStringLiteral("Mux Sports & Cinema Showcase HD"),
         {},
         showcaseId,
         showcaseName,
         muxTest,
         QStringLiteral("mux_hd")},
    };

    // The items carry the short category name; the category itself has the long one.
    const QString cinemaShortName = QStringLiteral("Open Cinema");
    // Positional as well, in the order id, name, picture, category id, category name, address, and
    // then the descriptive texts. Rating and year are strings, not numbers.
    snapshot.movies = {
        {QStringLiteral("mov_sintel"),
         QStringLiteral("Multi-Track Subtitles & Multi-Audio Showcase"),
         {},
         cinemaId,
         cinemaShortName,
         sintelTs,
         QStringLiteral("8.4"),
         QStringLiteral("2024"),
         QStringLiteral("Ideal test stream for Google TV Streamer (4K): contains multiple distinct subtitle "
                        "tracks and audio tracks selectable individually in Kivo Player.")},
        {QStringLiteral("mov_tos"), QStringLiteral("Tears of Steel (4K Sci-Fi Open Movie)"),
         tearsOfSteelPoster, cinemaId, cinemaShortName, tearsOfSteel, QStringLiteral("7.9"),
         QStringLiteral("2012"),
         QStringLiteral(
             "Live-action and CGI sci-fi film set in futuristic Amsterdam. Test real-time Subtitle "
             "Sync Offset (+/- 0.1s) and OpenSubtitles search.")},
    };

    // Filled member by member, so members not named here keep their defaults. No address is set on
    // the series itself; the episodes carry the addresses.
    SeriesItem series;
    series.seriesId = QStringLiteral("ser_cosmos");
    series.name = QStringLiteral("Open Animation Anthology");
    series.categoryId = seriesCategoryId;
    series.categoryName = seriesCategoryName;
    series.rating = QStringLiteral("8.6");
    series.releaseDate = QStringLiteral("2024");
    series.plot = QStringLiteral("Multi-episode test series with resume playback tracking.");
    // The season's key, 1, is repeated as the first number of both episodes, and the second number
    // counts them within the season. The two must be kept in step when a season is added.
    series.seasons.insert(1, {
                                 {QStringLiteral("ep_101"),
                                  1,
                                  1,
                                  QStringLiteral("Episode 1 — Big Buck Bunny"),
                                  muxTest,
                                  QStringLiteral("09:56"),
                                  {}},
                                 {QStringLiteral("ep_102"),
                                  1,
                                  2,
                                  QStringLiteral("Episode 2 — Sintel Multi-Subtitles"),
                                  sintelSubtitles,
                                  QStringLiteral("14:48"),
                                  {}},
                             });
    // Copies the series into the list, so it has to be complete by now: a later change to the
    // local variable would not reach the snapshot.
    snapshot.series = {series};

    // An hour-long programme that is already running: with `now` at 20:00 it lasts from 19:40 to
    // 20:40. The key must equal the channel's last value above, letter for letter.
    snapshot.guide.programmesFor(QStringLiteral("apple_cc"))
        .append({QStringLiteral("Multi-Track Subtitle & Closed Caption Diagnostics"), now.addSecs(-20 * 60),
                 now.addSecs(40 * 60)});
    // With `now` at 20:00 this one lasts from 19:50 to 20:50. Nothing follows either programme, so
    // a catalogue built once has no current programme after that.
    snapshot.guide.programmesFor(QStringLiteral("sintel_tv"))
        .append({QStringLiteral("Sintel — Multi-Subtitle Broadcast"), now.addSecs(-10 * 60),
                 now.addSecs(50 * 60)});
    return snapshot;
}

} // namespace kivo
