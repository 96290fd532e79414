#pragma once

namespace kivo::host {

// Connects the application's windows to the platform seam: their creation, first frame
// and native messages. Call before the application object exists; the hooks are made
// with it and go away with it.
void installWindowHooks();

} // namespace kivo::host
