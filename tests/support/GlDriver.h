// For tests that open a real window: keeps Mesa's GL driver loaded for the rest of the process.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <string>

namespace tork::test {

// Mesa's GL driver makes one-time allocations it never frees and is unloaded when SDL closes the
// display; the leak checker then cannot name its module, so the suppression for it cannot apply.
// Pinning the driver for the rest of the process keeps its frames named.
inline void keepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos)
                dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace tork::test
