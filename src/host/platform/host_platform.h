#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The seam between the host program and the operating system. Each system has one
// implementation (host_platform_linux.cpp, host_platform_windows.cpp) holding its entry
// point, which prepares the process and then calls runHost(). No Qt type crosses this
// line, so the Windows side builds and runs its tests without Qt.
namespace kivo::host {

// Shared by every system (main.cpp): hands the UTF-8 arguments, program name first, to
// the application and returns the process exit code (0 or 1).
int runHost(std::vector<std::string> arguments);

// A top-level window of the application has its native window (a window handle on
// Windows, an X11 window id on Linux) and is not on screen yet.
void windowCreated(std::uintptr_t nativeWindow);

// That window has drawn its first frame.
void windowFirstFrame(std::uintptr_t nativeWindow);

// A native message the application received (an MSG on Windows). Returns true when the
// host consumed it, with its result in *result.
bool nativeMessage(void* message, std::intptr_t* result);

} // namespace kivo::host
