#pragma once

#include "data/address_policy.h"
#include "data/control_characters.h"
#include "data/id_counter.h"
#include "data/iptv_models.h"
#include "data/record_list.h"
#include "data/text_blocks.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kivo {

// The hash behind stable ids, one UTF-16 unit at a time.
struct StableIdHashing {
    quint32 h1 = 0x811c9dc5u;
    quint32 h2 = 0x01000193u;
    void add(quint32 x) {
        h1 = (h1 ^ x) * 0x01000193u;
        h2 = ((h2 ^ x) * 0x5bd1e995u) + 0x1b873593u;
    }
    quint64 value() const { return (quint64(h1) << 32) | h2; }
};

// stableIdHash() of addresses one after another. A provider's addresses mostly differ
// only after their last "/" (server, user and folder come first), and each step of the
// hash waits for the one before: the hash's state at the end of the last address's
// folder is kept, and an address in the same folder hashes only its last part.
class AddressHashing {
public:
    quint64 hash(const QString& address);

private:
    QString _folderAddress; // the address whose folder's state is kept
    qsizetype _folderLength = -1;
    StableIdHashing _atFolderEnd;
};

// Incremental M3U playlist parser over UTF-8 bytes. Feed it the playlist in
// chunks of any size (a file read piece by piece, or a whole download) and take
// the catalogue with finish(). Lines are handled as bytes; only the fields that
// are kept become QStrings, so a 50 MB playlist is never held as a second,
// UTF-16 copy.
class M3uParser {
public:
    // Longer lines cannot be a playlist entry; they are skipped, which keeps a
    // newline-free stream of garbage from growing one line without bound.
    static constexpr qsizetype maxLineBytes = 1 << 20;
    // About five times the largest real catalogues; beyond it the input is refused
    // rather than building a catalogue that no screen could show.
    static constexpr qint64 maxEntries = 1'000'000;

    // A smaller entry limit is for tests: the real one takes a million entries to reach.
    // Entries whose address may not be played from a playlist of this origin (see
    // isPlayableAddress) are dropped, and pictures that may not be shown are left out.
    explicit M3uParser(qint64 entryLimit = maxEntries, AddressOrigin origin = AddressOrigin::Remote);
    explicit M3uParser(AddressOrigin origin) : M3uParser(maxEntries, origin) {}

    // Sizes the channel and movie lists for an input of about this many bytes.
    static constexpr qint64 bytesPerEntryEstimate = 128;
    void reserveFor(qint64 inputBytes);

    void feed(const char* data, qsizetype size);
    void feed(const QByteArray& bytes) { feed(bytes.constData(), bytes.size()); }
    // The finished catalogue (empty guide). Throws TransferError past maxEntries.
    CatalogSnapshot finish();

    // A playlist may be cut before its "#EXTINF:" lines into pieces, each parsed by a
    // parser of its own (on a thread of its own): every parser after the first is told
    // it starts after a cut, and each is appended, in order, to the first before its
    // finish(). The catalogue is then the one a single parser makes of the whole:
    // untitled entries are numbered on, ids that repeat an earlier piece's are numbered
    // on, and groups, categories and series are merged in order of appearance.
    void startAfterCut() { _atStart = false; }
    void append(M3uParser&& next);
    // Sorts each season's episodes and gives their lists back their spare room: part of
    // finish(), done ahead on a piece's own thread while other pieces are still read.
    void tidySeasons();
    // The pieces' parsers count their entries together too, so that together they stop
    // near the limit rather than each at it.
    void countEntriesIn(std::atomic<qint64>* total) { _sharedEntryLines = total; }

    // The episode pattern on UTF-8 bytes, with QRegularExpression's semantics for
    // _episodePattern (ASCII \s and \d): the show name, season and episode number.
    struct EpisodeMatch {
        std::string_view show;
        int season = 0;
        int episode = 0;
    };
    static std::optional<EpisodeMatch> matchEpisode(std::string_view title);

private:
    struct Group {
        QString name;
        bool listed[3] = {false, false, false}; // per StreamContentKind
    };
    struct SeasonBuild {
        qint64 season = 0;
        RecordList<SeriesEpisodeItem> episodes;
        // Whether the episodes are in order of their numbers, kept as they come (when the
        // last one is at hand) rather than checked at the end over the whole list.
        bool inOrder = true;
        void append(SeriesEpisodeItem&& episode);
        void append(SeasonBuild&& later);
    };
    struct SeriesBuild {
        QString key;
        QString show;
        QString group;
        QString logo;
        std::vector<SeasonBuild> seasons; // insertion order of season numbers
    };

    void endInput();
    // Copies the pending #EXTINF line out of the input, which is about to go.
    void keepPendingLine();
    void handleLine(std::string_view line);
    void handleEntry(std::string_view url);
    const QString& groupFor(std::string_view bytes, StreamContentKind kind);
    // The id of the next entry with this prefix whose address has this stableIdHash.
    QString uniqueId(int prefix, quint64 hash);
    QString text(std::string_view bytes) { return _texts.fromUtf8(bytes.data(), qsizetype(bytes.size())); }
    // A name or title as the screens show it: without the control characters it could
    // hide behind. Addresses and ids stay as written (a NUL in an address refuses it).
    QString shownText(std::string_view bytes) { return dropControlCharacters(text(bytes)); }

    qint64 _entryLimit;
    AddressOrigin _origin;
    std::string _carry; // the unfinished line of the previous chunk
    bool _skippingLongLine = false;
    bool _atStart = true; // a byte-order mark is dropped only at the very start
    // The last #EXTINF line not yet consumed: in the input being fed, or kept in
    // _pending once that input is gone (most entries never need the copy).
    bool _hasPending = false;
    bool _pendingInInput = false;
    std::string_view _pendingInInputLine;
    std::string _pending;
    qint64 _counter = 1;                              // the number of the next entry
    qint64 _entryLines = 0;                           // entries read, kept or dropped
    std::atomic<qint64>* _sharedEntryLines = nullptr; // added to in batches
    bool _tooManyEntries = false;
    qint64 _dropped = 0; // entries whose address may not be played
    // The catch-up attributes of the "#EXTM3U" header: what every entry has unless it says otherwise.
    ChannelArchive _archiveDefaults;

    std::unordered_map<std::string, Group> _groups;
    std::string _lastGroupKey;
    Group* _lastGroup = nullptr;
    QList<StreamCategory> _categories[3];
    std::vector<std::string> _categoryKeys[3]; // the group key of each of _categories
    // Entries named "Stream N" for want of a title: renamed when this parser's piece
    // is appended after others.
    struct Untitled {
        bool live = true; // in _channels, else in _movies
        qsizetype index = 0;
        qint64 number = 0;
    };
    std::vector<Untitled> _untitled;
    RecordList<LiveChannelItem> _channels;
    RecordList<VodMovieItem> _movies;
    QHash<QString, qsizetype> _seriesIndex; // series key -> position in _series
    std::vector<SeriesBuild> _series;
    // The series of the last episode, by its group and the show's bytes as read: episodes
    // of a show mostly follow one another, and their key need not be made again.
    const QString* _lastSeriesGroup = nullptr;
    std::string _lastSeriesShow;
    size_t _lastSeries = 0;
    // Ids handed out, per prefix (live, movie, episode).
    IdCounter _idCounts[3];
    AddressHashing _addressHashing[3]; // per prefix: live, movie and episode addresses apart
    TextBlocks _texts;                 // where the entries' texts are made
};

// Both halves of the stable id as one number: h1 in the high 32 bits, h2 in the low.
quint64 stableIdHash(QStringView text);
// Writes prefix + "_" + 16 hex digits (+ "_" + n when n > 1).
QString stableIdText(QStringView prefix, quint64 hash, int n = 1);

} // namespace kivo
