#include "host/platform/host_platform.h"

// On Linux the desktop's window manager and Qt do what the host does by hand on Windows:
// arguments arrive as UTF-8 bytes and the window needs nothing of the host.
int main(int argc, char** argv) {
    return kivo::host::runHost(std::vector<std::string>(argv, argv + argc));
}

namespace kivo::host {

void windowCreated(std::uintptr_t) {}

void windowFirstFrame(std::uintptr_t) {}

bool nativeMessage(void*, std::intptr_t*) {
    return false;
}

} // namespace kivo::host
