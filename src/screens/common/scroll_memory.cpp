/*
 * Stores the latest offset for each key, ignoring an empty key.
 */
#include "scroll_memory.h"

namespace kivo {

void ScrollMemory::remember(const QString& key, double offset) {
    if (!key.isEmpty())
        _positions.insert(key, offset);
}

} // namespace kivo
