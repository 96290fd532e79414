#pragma once

#include <cstdio>
#include <cstdlib>

namespace kivo::cli {

// Ends the process once the output is written. A large catalogue is half a million
// strings; freeing them one by one before exit only costs time (about 0.1 s for
// 100 000 entries), and the system takes the memory back whole.
[[noreturn]] inline void exitNow() {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

} // namespace kivo::cli
