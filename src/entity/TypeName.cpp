#include "entity/TypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace tork {

std::string typeName(std::type_index type) {
    int status = 0;
    // The demangler hands back a malloc'd buffer (or null on failure).
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !readable) return type.name();
    return readable.get();
}

} // namespace tork
