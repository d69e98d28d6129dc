// The single registry of shader programs: program ids by name and names by program id, for
// renderers, batches and the editor. Until GL programs are built it runs headless: the six
// programs the system uses are known by name and get stand-in ids.
#pragma once

#include <string>
#include <unordered_map>

namespace tork {

class ShaderRegistry {
public:
    // What a Renderer falls back to when its shader name is not registered.
    static constexpr const char* DEFAULT_SHADER = "BasicTexShader";

    // The six programs, in the order they are built at start-up.
    static constexpr const char* SHADER_NAMES[] = {"BasicTexShader", "UIShader",     "TextShader",
                                                   "LineShader",     "LineShaderUI", "WaterShader"};

    // Created on first use, headless.
    static ShaderRegistry& getInstance();

    // Headless: the names of SHADER_NAMES are registered with ids 1 to 6 in that order (two
    // names of one file are two programs, so every name has its own id) and no GL call is
    // made. Leaving headless mode empties the tables for the GL programs to fill.
    void setHeadless(bool value);
    bool isHeadless() const { return headless; }

    // Keeps programId under name and name under programId, replacing what was there.
    void registerShader(const std::string& name, unsigned programId);

    bool hasShader(const std::string& name) const;

    // The program of name. An unregistered name is reported in one line and gives the
    // program of DEFAULT_SHADER (0 when that is not registered either).
    unsigned getShaderId(const std::string& name) const;

    // The registered name of a program; empty for a program the registry does not know.
    std::string getShaderName(unsigned programId) const;

private:
    ShaderRegistry();
    void registerStandInPrograms();

    bool headless = true;
    std::unordered_map<std::string, unsigned> idsByName;
    std::unordered_map<unsigned, std::string> namesById;
};

} // namespace tork
