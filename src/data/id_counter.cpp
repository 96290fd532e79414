/*
 * Counts bases in an open-addressing table with linear probing, keeping a separate map for those
 * met more than once. A base in the table but not in the map has the count 1, and base 0 is
 * counted apart because 0 marks a free slot.
 */
#include "data/id_counter.h"

#include <algorithm>
#include <utility>

namespace kivo {

int IdCounter::countOf(quint64 base) const {
    if (_repeated.empty())
        return 1;
    const auto found = _repeated.find(base);
    return found == _repeated.end() ? 1 : found->second;
}

int IdCounter::add(quint64 base, int count) {
    if (base == 0)
        return _zeroCount += count;
    // Growing before the search keeps free slots in the table, without which the probe below could
    // run forever. With 1024 slots, the call that finds 512 used doubles the table or goes
    // straight to the reserved size.
    if ((_used + 1) * 2 > _size)
        growFor(std::max(_used + 1, _reserved));
    const size_t mask = _size - 1;
    for (size_t i = slotOf(base);; i = (i + 1) & mask) {
        quint64& slot = _slots[i];
        if (slot == 0) {
            slot = base;
            ++_used;
            if (count > 1)
                _repeated.emplace(base, count);
            return count;
        }
        if (slot == base) {
            // The first repeat starts from the implied 1, so a second increment returns 2.
            int& repeated = _repeated.try_emplace(base, 1).first->second;
            return repeated += count;
        }
    }
}

std::unordered_map<quint64, int> IdCounter::absorb(IdCounter&& later) {
    std::unordered_map<quint64, int> earlier;
    if (_zeroCount != 0 && later._zeroCount != 0)
        earlier.emplace(0, _zeroCount);
    // Summed before the swap, which exchanges the zero counts too.
    const int zeroCount = _zeroCount + later._zeroCount;
    // The smaller table's bases are added to the larger one: a piece's parser may have
    // met all the episodes of a playlist and the first one none.
    const bool swapped = later._used > _used;
    if (swapped) {
        const size_t reserved = _reserved;
        std::swap(*this, later);
        _reserved = reserved;
    }
    _zeroCount = zeroCount;
    // Grown once for both, not again and again on the way.
    if (const size_t used = std::max(_used + later._used, _reserved); (used + 1) * 2 > _size)
        growFor(used);
    // Each slot is fetched while the few before it are added.
    constexpr int lookahead = 8;
    size_t ahead = 0;
    const auto fetchNext = [&] {
        while (ahead < later._size && later._slots[ahead] == 0)
            ++ahead;
        if (ahead < later._size)
            prefetch(later._slots[ahead++]);
    };
    for (int i = 0; i < lookahead; ++i)
        fetchNext();
    for (size_t i = 0; i < later._size; ++i) {
        const quint64 base = later._slots[i];
        if (base == 0)
            continue;
        fetchNext();
        const int count = later.countOf(base);
        // The result is this counter's own count from before the merge, whichever table was
        // walked. With 3 here and 2 in the later one, the total is 5: unswapped it is 5 - 2,
        // swapped it is the walked count 3.
        if (const int total = add(base, count); total > count)
            earlier.emplace(base, swapped ? count : total - count);
    }
    return earlier;
}

void IdCounter::growFor(size_t used) {
    size_t size = std::max<size_t>(1024, _size);
    while ((used + 1) * 2 > size)
        size *= 2;
    const std::vector<quint64> old = std::exchange(_slots, std::vector<quint64>(size));
    // The new size must be set before the loop, since slotOf() masks with it.
    const size_t oldSize = std::exchange(_size, size);
    const size_t mask = size - 1;
    for (size_t k = 0; k < oldSize; ++k) {
        if (const quint64 base = old[k]) {
            size_t i = slotOf(base);
            while (_slots[i] != 0)
                i = (i + 1) & mask;
            _slots[i] = base;
        }
    }
}

} // namespace kivo
