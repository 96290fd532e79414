#pragma once

#include <string>

// The small harness of the host tests: a failed check is printed and counted.
void check(bool ok, const std::string& what);
std::string hex(const std::string& bytes);

#ifdef _WIN32
// The Windows side, against the cross-compiled KivoPlayer.exe at `player`.
void runWindowsChecks(const char* player);
#endif
