#include "mpv_library.h"

#include <QLibrary>
#include <QString>

namespace kivo {
namespace {

QLibrary* openLibrary() {
#if defined(Q_OS_WIN)
    // Windows builds of libmpv ship as libmpv-2.dll (older ones as mpv-2.dll).
    auto* library = new QLibrary(QStringLiteral("libmpv-2"));
    if (!library->load())
        library->setFileName(QStringLiteral("mpv-2"));
#else
    auto* library = new QLibrary(QStringLiteral("mpv"), 2);
#endif
    if (!library->isLoaded() && !library->load())
        qFatal("libmpv could not be loaded: %s", qPrintable(library->errorString()));
    return library;
}

template <typename Function> void resolve(QLibrary& library, Function& target, const char* name) {
    target = reinterpret_cast<Function>(library.resolve(name));
    if (!target)
        qFatal("libmpv has no %s: %s", name, qPrintable(library.errorString()));
}

MpvLibrary load() {
    // Never unloaded: mpv's threads may outlive any owner we could give it. Held by a
    // static so that it stays reachable (and leak checkers see it is meant to live).
    static QLibrary* const kept = openLibrary();
    QLibrary& library = *kept;
    MpvLibrary api;
#define KIVO_RESOLVE_MPV(member) resolve(library, api.member, "mpv_" #member)
    KIVO_RESOLVE_MPV(client_api_version);
    KIVO_RESOLVE_MPV(error_string);
    KIVO_RESOLVE_MPV(create);
    KIVO_RESOLVE_MPV(initialize);
    KIVO_RESOLVE_MPV(terminate_destroy);
    KIVO_RESOLVE_MPV(set_option_string);
    KIVO_RESOLVE_MPV(set_property_string);
    KIVO_RESOLVE_MPV(set_property_async);
    KIVO_RESOLVE_MPV(get_property);
    KIVO_RESOLVE_MPV(free_node_contents);
    KIVO_RESOLVE_MPV(observe_property);
    KIVO_RESOLVE_MPV(request_log_messages);
    KIVO_RESOLVE_MPV(command_async);
    KIVO_RESOLVE_MPV(wait_event);
    KIVO_RESOLVE_MPV(set_wakeup_callback);
    KIVO_RESOLVE_MPV(render_context_create);
    KIVO_RESOLVE_MPV(render_context_set_update_callback);
    KIVO_RESOLVE_MPV(render_context_render);
    KIVO_RESOLVE_MPV(render_context_free);
#undef KIVO_RESOLVE_MPV
    const unsigned long version = api.client_api_version();
    if ((version >> 16) != (MPV_CLIENT_API_VERSION >> 16))
        qFatal("libmpv client API %lu.%lu is not the %lu.x this program was built for", version >> 16,
               version & 0xffff, (unsigned long)(MPV_CLIENT_API_VERSION >> 16));
    return api;
}

} // namespace

const MpvLibrary& mpv() {
    static const MpvLibrary api = load();
    return api;
}

} // namespace kivo
