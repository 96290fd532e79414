// The remote configuration: any text gives a configuration (the defaults when it is
// unusable), whose notice and update texts can always be built.
#include "fuzz_input.h"
#include "state/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kivo::RemoteConfig;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const RemoteConfig config = RemoteConfig::parse(text);
    if (config.hasNotice(0))
        (void)config.noticeText();
    (void)config.updateScreenText();
    (void)config.retires(4);
    return 0;
}
