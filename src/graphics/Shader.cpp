/*
 * Builds an OpenGL program from one text file that holds both stages. parseShaderSource splits the
 * text at "#shader" lines, each stage is compiled on its own, and the two are linked. The Shader
 * owns the program id, deletes it on destruction, and caches uniform locations by name. bind must
 * come before the setUniform calls, because they act on whichever program is bound.
 */
#include "graphics/Shader.h"

#include <GL/glew.h>

#include <iostream>
#include <sstream>
#include <vector>

#include "core/FileReader.h"

namespace tork {

namespace {

enum class Section { NONE, VERTEX, FRAGMENT };

// Returns 0 after reporting the compile log.
unsigned compileStage(GLenum type, const std::string& source) {
    // On failure the log is printed and the stage object deleted, so the caller only has to track
    // nonzero ids.
    const unsigned id = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(id, 1, &text, nullptr);
    glCompileShader(id);
    GLint status = GL_FALSE;
    glGetShaderiv(id, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return id;

    GLint length = 0;
    glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
    // The buffer has at least one char, so data() is valid and the log is nul-terminated even when
    // GL reports no length.
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(id, static_cast<GLsizei>(log.size()), nullptr, log.data());
    std::cerr << "Failed to compile " << (type == GL_VERTEX_SHADER ? "vertex" : "fragment") << " shader!"
              << std::endl;
    std::cerr << log.data() << std::endl;
    glDeleteShader(id);
    return 0;
}

} // namespace

ShaderSources parseShaderSource(const std::string& text) {
    ShaderSources sources;
    Section section = Section::NONE;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A line containing "#shader" anywhere switches the section and is itself dropped; a
        // marker naming neither stage keeps the current section. Lines before the first marker go
        // nowhere. Example: "#shader vertex", "a", "#shader fragment", "b" gives vertex "a\n" and
        // fragment "b\n".
        if (line.find("#shader") != std::string::npos) {
            if (line.find("vertex") != std::string::npos)
                section = Section::VERTEX;
            else if (line.find("fragment") != std::string::npos)
                section = Section::FRAGMENT;
            continue;
        }
        if (section == Section::VERTEX)
            sources.vertex += line + '\n';
        else if (section == Section::FRAGMENT)
            sources.fragment += line + '\n';
    }
    return sources;
}

Shader::Shader(const std::string& path) : filePath(path) {
    std::string text;
    std::string reason;
    if (!FileReader::read(path, FileReader::SHADER_LIMIT, text, reason)) {
        std::cerr << path << ": cannot open the shader file: " << reason << std::endl;
        return;
    }
    const ShaderSources sources = parseShaderSource(text);

    const unsigned vertex = compileStage(GL_VERTEX_SHADER, sources.vertex);
    const unsigned fragment = compileStage(GL_FRAGMENT_SHADER, sources.fragment);
    // Both stages are compiled before this check, so the log of each failing stage is printed.
    if (vertex == 0 || fragment == 0) {
        // Linking without a stage can only fail; the compile log already said why.
        if (vertex != 0) glDeleteShader(vertex);
        if (fragment != 0) glDeleteShader(fragment);
        std::cerr << path << ": the program was not linked" << std::endl;
        return;
    }

    const unsigned program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // The stage objects are deleted right after linking, since a linked program no longer needs
    // them.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (linked != GL_TRUE) {
        char log[512] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        std::cerr << log << std::endl;
        glDeleteProgram(program);
        return;
    }
    glValidateProgram(program);
    // programId is set only after a successful link; every earlier return leaves it at its initial
    // value.
    programId = program;
}

Shader::~Shader() {
    if (programId != 0) glDeleteProgram(programId);
}

void Shader::bind() const {
    glUseProgram(programId);
}

void Shader::unbind() const {
    glUseProgram(0);
}

int Shader::getUniformLocation(const std::string& name) {
    // The location is cached whether or not it was found, so a missing name warns once and returns
    // -1 after that; GL ignores uniform calls at location -1.
    auto cached = uniformLocations.find(name);
    if (cached != uniformLocations.end()) return cached->second;
    const int location = glGetUniformLocation(programId, name.c_str());
    if (location == -1) std::cout << "Warning uniform '" << name << "' doesn't exist!" << std::endl;
    uniformLocations[name] = location;
    return location;
}

void Shader::setUniform1i(const std::string& name, int value) {
    glUniform1i(getUniformLocation(name), value);
}

void Shader::setUniform1f(const std::string& name, float value) {
    glUniform1f(getUniformLocation(name), value);
}

void Shader::setUniform4f(const std::string& name, float v0, float v1, float v2, float v3) {
    glUniform4f(getUniformLocation(name), v0, v1, v2, v3);
}

void Shader::setUniformMat4f(const std::string& name, const Matrix4& matrix) {
    // No transpose is requested, so GL reads matrix.m as column-major.
    glUniformMatrix4fv(getUniformLocation(name), 1, GL_FALSE, matrix.m);
}

} // namespace tork
