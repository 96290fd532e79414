#include "app/application.h"
#include "host/platform/host_platform.h"
#include "host/platform/host_rules.h"
#include "host/window_hooks.h"

#include <utility>

namespace kivo::host {

// The host stays thin: everything the product does lives in kivo_app. The entry point
// of each system prepares the process and ends here.
int runHost(std::vector<std::string> arguments) {
    installWindowHooks();
    ArgumentVector argv(std::move(arguments));
    return hostExitCode(runApplication(argv.count(), argv.values()));
}

} // namespace kivo::host
