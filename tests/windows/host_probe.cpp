// Stands in for the application in the cross-compiled KivoPlayer.exe: reports on its
// standard output what the host handed the entry routine and ends with the code the
// test asks for (KIVO_PROBE_EXIT), so the test sees the host's own work end to end.
#include "app/application.h"
#include "host/window_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kivo {

int runApplication(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        std::printf("arg ");
        for (const char c : std::string_view(argv[i]))
            std::printf("%02x", static_cast<unsigned char>(c));
        std::printf("\n");
    }
    std::printf("terminated %d\n", argv[argc] == nullptr ? 1 : 0);
    const char* code = std::getenv("KIVO_PROBE_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}

} // namespace kivo

namespace kivo::host {

void installWindowHooks() {}

} // namespace kivo::host
