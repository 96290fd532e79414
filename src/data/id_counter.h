#pragma once

#include <QtGlobal>
#include <unordered_map>
#include <vector>

namespace kivo {

// How many ids have been handed out for each base (the hash of an entry's address): the
// n-th entry with a base gets the id "<prefix>_<base>_<n>". A playlist piece's parser
// counts the ids of each kind of entry in one of these.
//
// Nearly every base is met once, so the table holds only the bases, 8 bytes each, at most
// half full; the few met again are counted apart. Its slots are fetched from memory all
// over the table, which for 100 000 entries is larger than a core's cache.
class IdCounter {
public:
    IdCounter() { growFor(0); }
    // Room for about this many bases before the table grows, made when the table first
    // grows: a kind of entry that a playlist does not have costs no memory.
    void reserve(size_t bases) { _reserved = bases; }
    // How many ids with this base exist, counting the one being handed out.
    int increment(quint64 base) { return add(base, 1); }
    // Starts fetching the place of this base, for an increment soon after.
    // (The table always exists: g++ drops a prefetch that a branch guards.)
    void prefetch(quint64 base) const { __builtin_prefetch(&_slots[slotOf(base)]); }
    // Takes in the ids a later piece handed out (`later` is left empty or with this
    // counter's old table). Returns, for each base that this counter had too, how many
    // ids with that base it had.
    std::unordered_map<quint64, int> absorb(IdCounter&& later);

private:
    // The count of the base after adding `count`.
    int add(quint64 base, int count);
    int countOf(quint64 base) const; // of a base in the table
    size_t slotOf(quint64 base) const { return size_t(base ^ (base >> 29)) & (_size - 1); }
    void growFor(size_t used);

    // 0: a free slot. Zeroed as it is made: a table left to the system's zero pages
    // until first written would have each page mapped twice, the second time with every
    // core of the process told to forget the first.
    std::vector<quint64> _slots;
    size_t _size = 0; // of _slots: a power of two
    size_t _used = 0;
    size_t _reserved = 0;
    std::unordered_map<quint64, int> _repeated; // bases counted more than once
    int _zeroCount = 0;                         // the base 0, which marks a free slot
};

} // namespace kivo
