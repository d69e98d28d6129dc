// Readable class names for diagnostics: the platform's type information, demangled.
#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

namespace tork {

// "tork::Transform" rather than "N4tork9TransformE"; the raw name when demangling fails.
std::string typeName(std::type_index type);

template <class T> std::string typeName() {
    return typeName(typeid(T));
}

} // namespace tork
