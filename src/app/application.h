#pragma once

namespace kivo {

// The entry routine of the library: creates the Qt application, the window and
// the QML engine, and runs the event loop until the window closes. The host
// program passes its command line through unchanged (UTF-8).
int runApplication(int argc, char** argv);

} // namespace kivo
