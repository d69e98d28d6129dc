// One GPU program built from a text file holding its vertex and fragment stages, split at
// "#shader vertex" / "#shader fragment" lines. Needs a current GL context, except the file parser.
#pragma once

#include <string>
#include <unordered_map>

#include "core/Matrix4.h"

namespace tork {

struct ShaderSources {
    std::string vertex;
    std::string fragment;
};

// A line containing "#shader" switches the section: to the vertex stage when it also says
// "vertex", else to the fragment stage when it says "fragment", else not at all. Every other
// line is appended with a line feed to the current section; lines before the first section
// belong to none and are dropped.
ShaderSources parseShaderSource(const std::string& text);

class Shader {
public:
    // Compiles and links the program of the file. Every failure is reported on the error stream
    // (an unreadable file, each stage's compile log, the link log) and leaves isValid() false.
    explicit Shader(const std::string& path);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    bool isValid() const { return programId != 0; }
    unsigned getProgramId() const { return programId; }
    const std::string& getFilePath() const { return filePath; }

    void bind() const;
    void unbind() const;

    // The program must be bound. A name the program lacks is reported once on the output stream
    // ("Warning uniform '<name>' doesn't exist!") and then ignored, as GL ignores location -1.
    void setUniform1i(const std::string& name, int value);
    void setUniform1f(const std::string& name, float value);
    void setUniform4f(const std::string& name, float v0, float v1, float v2, float v3);
    // The 16 floats in the matrix's own (column-major) order.
    void setUniformMat4f(const std::string& name, const Matrix4& matrix);

    // Cached, -1 included, so the warning is printed once per program and name.
    int getUniformLocation(const std::string& name);

private:
    std::string filePath;
    unsigned programId = 0;
    std::unordered_map<std::string, int> uniformLocations;
};

} // namespace tork
