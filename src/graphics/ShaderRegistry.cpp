#include "graphics/ShaderRegistry.h"

#include <iostream>

namespace tork {

ShaderRegistry::ShaderRegistry() {
    registerStandInPrograms();
}

ShaderRegistry& ShaderRegistry::getInstance() {
    static ShaderRegistry registry;
    return registry;
}

void ShaderRegistry::setHeadless(bool value) {
    if (value == headless) return;
    headless = value;
    idsByName.clear();
    namesById.clear();
    if (headless) registerStandInPrograms();
}

void ShaderRegistry::registerStandInPrograms() {
    unsigned id = 1;
    for (const char* name : SHADER_NAMES)
        registerShader(name, id++);
}

void ShaderRegistry::registerShader(const std::string& name, unsigned programId) {
    auto old = idsByName.find(name);
    if (old != idsByName.end() && old->second != programId) namesById.erase(old->second);
    idsByName[name] = programId;
    namesById[programId] = name;
}

bool ShaderRegistry::hasShader(const std::string& name) const {
    return idsByName.count(name) != 0;
}

unsigned ShaderRegistry::getShaderId(const std::string& name) const {
    auto it = idsByName.find(name);
    if (it != idsByName.end()) return it->second;
    std::cerr << "ShaderRegistry: unknown shader \"" << name << "\"; using " << DEFAULT_SHADER << std::endl;
    auto fallback = idsByName.find(DEFAULT_SHADER);
    return fallback == idsByName.end() ? 0u : fallback->second;
}

std::string ShaderRegistry::getShaderName(unsigned programId) const {
    auto it = namesById.find(programId);
    return it == namesById.end() ? std::string() : it->second;
}

} // namespace tork
