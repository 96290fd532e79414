#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

namespace kivo {

// The libmpv entry points the player uses, resolved from the library when the first
// player is made. libmpv brings its whole media stack with it (over two hundred shared
// libraries on Debian); linked the usual way, all of that would be loaded and relocated
// at every start of the player, kivo-cli and the tests (about 0.1 s before main() runs),
// even when nothing is ever played. Members keep the C names without their "mpv_" prefix.
struct MpvLibrary {
    decltype(&::mpv_client_api_version) client_api_version = nullptr;
    decltype(&::mpv_error_string) error_string = nullptr;
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
    decltype(&::mpv_set_option_string) set_option_string = nullptr;
    decltype(&::mpv_set_property_string) set_property_string = nullptr;
    decltype(&::mpv_set_property_async) set_property_async = nullptr;
    decltype(&::mpv_get_property) get_property = nullptr;
    decltype(&::mpv_free_node_contents) free_node_contents = nullptr;
    decltype(&::mpv_observe_property) observe_property = nullptr;
    decltype(&::mpv_request_log_messages) request_log_messages = nullptr;
    decltype(&::mpv_command_async) command_async = nullptr;
    decltype(&::mpv_wait_event) wait_event = nullptr;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
    decltype(&::mpv_render_context_create) render_context_create = nullptr;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
    decltype(&::mpv_render_context_render) render_context_render = nullptr;
    decltype(&::mpv_render_context_free) render_context_free = nullptr;
};

// The loaded library. Loads it on the first call (thread-safe); a missing library, a missing
// entry point or an incompatible major API version is fatal, as a missing link-time
// dependency would have been, with a message that names it.
const MpvLibrary& mpv();

} // namespace kivo
