#include "graphics/ShaderRegistry.h"

#include <GL/glew.h>

#include <iostream>

#include "core/MemoryManager.h"
#include "core/Vector3D.h"
#include "graphics/Shader.h"
#include "graphics/TextureStore.h"

namespace tork {

float WaterClock::advance() {
    t += 0.016666668f;
    const float x = t * 3.14f;
    return x > 3.14f ? x - 3.14f : x;
}

ShaderRegistry::ShaderRegistry() {
    registerStandInPrograms();
}

ShaderRegistry& ShaderRegistry::getInstance() {
    static ShaderRegistry registry;
    return registry;
}

void ShaderRegistry::setHeadless(bool value) {
    if (value == headless) return;
    release();
    headless = value;
    idsByName.clear();
    namesById.clear();
    if (headless) registerStandInPrograms();
}

void ShaderRegistry::registerStandInPrograms() {
    // Ids 1 to 6 follow the order of SHADER_NAMES.
    unsigned id = 1;
    for (const char* name : SHADER_NAMES)
        registerShader(name, id++);
}

void ShaderRegistry::registerShader(const std::string& name, unsigned programId) {
    auto old = idsByName.find(name);
    // When a name moves to a new id, the old id's reverse entry is dropped so getShaderName no
    // longer returns this name for it.
    if (old != idsByName.end() && old->second != programId) namesById.erase(old->second);
    idsByName[name] = programId;
    namesById[programId] = name;
}

// The frame callback is keyed by the program id, so it is dropped here together with the id.
void ShaderRegistry::forget(const std::string& name) {
    auto id = idsByName.find(name);
    if (id != idsByName.end()) {
        namesById.erase(id->second);
        frameCallbacks.erase(id->second);
        idsByName.erase(id);
    }
    auto shader = shadersByName.find(name);
    if (shader != shadersByName.end()) {
        memory::destroy(shader->second);
        shadersByName.erase(shader);
    }
}

Shader* ShaderRegistry::loadShader(const std::string& name, const std::string& filePath) {
    // The old program is released before the new one is tried, so a reload that fails leaves the
    // name unregistered, and getShaderId then falls back to DEFAULT_SHADER.
    forget(name);
    Shader* shader = memory::create<Shader>(filePath);
    if (!shader) {
        std::cerr << "ShaderRegistry: no memory for shader \"" << name << "\"" << std::endl;
        return nullptr;
    }
    if (!shader->isValid()) {
        std::cerr << "ShaderRegistry: shader \"" << name << "\" from " << filePath << " did not build"
                  << std::endl;
        memory::destroy(shader);
        return nullptr;
    }
    shadersByName[name] = shader;
    registerShader(name, shader->getProgramId());
    return shader;
}

Shader* ShaderRegistry::getShader(const std::string& name) const {
    auto it = shadersByName.find(name);
    return it == shadersByName.end() ? nullptr : it->second;
}

bool ShaderRegistry::hasShader(const std::string& name) const {
    return idsByName.count(name) != 0;
}

unsigned ShaderRegistry::getShaderId(const std::string& name) const {
    auto it = idsByName.find(name);
    if (it != idsByName.end()) return it->second;
    auto fallback = idsByName.find(DEFAULT_SHADER);
    // Asked again and again (every quad of a name, every frame): each name is reported once.
    if (reportedNames.insert(name).second) {
        if (fallback != idsByName.end())
            std::cerr << "ShaderRegistry: unknown shader \"" << name << "\"; using " << DEFAULT_SHADER
                      << std::endl;
        else
            std::cerr << "ShaderRegistry: unknown shader \"" << name << "\" and no " << DEFAULT_SHADER
                      << " to use instead; nothing is drawn with it" << std::endl;
    }
    // 0 when neither name is registered.
    return fallback == idsByName.end() ? 0u : fallback->second;
}

std::string ShaderRegistry::getShaderName(unsigned programId) const {
    auto it = namesById.find(programId);
    return it == namesById.end() ? std::string() : it->second;
}

void ShaderRegistry::setFrameCallback(unsigned programId, std::function<void()> callback) {
    // A second callback for the same program replaces the first.
    frameCallbacks[programId] = std::move(callback);
}

void ShaderRegistry::runFrameCallbacks() {
    // An empty std::function is skipped rather than called.
    for (auto& entry : frameCallbacks)
        if (entry.second) entry.second();
}

void ShaderRegistry::release() {
    for (auto& entry : shadersByName) {
        auto id = idsByName.find(entry.first);
        if (id != idsByName.end()) {
            namesById.erase(id->second);
            idsByName.erase(id);
        }
        memory::destroy(entry.second);
    }
    shadersByName.clear();
    frameCallbacks.clear();
    // A stale texture id is not rebound after the programs are gone; bindWaterTextures then binds
    // 0 on unit 1.
    waterDisplacementTexture = 0;
}

namespace {

struct StartUniforms {
    const char* name;
    const char* file;
    bool world;    // world matrix, else the fixed screen matrix
    bool textured; // samples the quad's texture on unit 0 and takes "u_Alpha"
    bool line;     // takes "u_Color"
};

// Two names sharing a file are still loaded separately, so each gets its own program id.
constexpr StartUniforms PROGRAMS[] = {
    {"BasicTexShader", "res/shaders/BasicTexture.shader", true, true, false},
    {"UIShader", "res/shaders/BasicTexture.shader", false, true, false},
    {"TextShader", "res/shaders/Text.shader", false, false, false},
    {"LineShader", "res/shaders/BasicLine.shader", true, false, true},
    {"LineShaderUI", "res/shaders/BasicLine.shader", false, false, true},
    {"WaterShader", "res/shaders/BasicWater.shader", true, false, false},
};

// The values "WaterShader" starts with, until the first water run uploads its own.
constexpr float START_AMPLITUDE = 0.002f;
constexpr float START_FREQUENCY = 80.0f;
constexpr float START_NOISE = 0.1f;
constexpr float START_HEIGHT = 0.45f;
constexpr float START_SPEED = 1.8f;

} // namespace

void initShaders(ShaderRegistry& registry, const Matrix4& perspective, const Matrix4& orthographic,
                 const Matrix4& view) {
    if (registry.isHeadless()) return;
    const Matrix4 world = perspective * view;
    // The screen matrix uses a fixed eye and does not follow the camera's view.
    const Matrix4 screen = orthographic * Matrix4::lookAt(Vector3D::Vector3D(0.0f, 0.0f, 10.0f),
                                                          Vector3D::Vector3D(0.0f, 0.0f, 0.0f),
                                                          Vector3D::Vector3D(0.0f, 1.0f, 0.0f));
    for (const StartUniforms& program : PROGRAMS) {
        Shader* shader = registry.loadShader(program.name, program.file);
        // A program that fails to build is skipped; the remaining programs are still built.
        if (!shader) continue;
        shader->bind();
        // Every branch below needs the program bound first, since setUniform calls act on the
        // bound program.
        const Matrix4& mvp = program.world ? world : screen;
        if (program.textured) {
            shader->setUniform1i("u_Texture", 0);
            shader->setUniformMat4f("u_MVP", mvp);
            shader->setUniform1f("u_Alpha", 1.0f);
        } else if (program.line) {
            shader->setUniform4f("u_Color", 0.0f, 1.0f, 0.0f, 1.0f);
            shader->setUniformMat4f("u_MVP", mvp);
        } else if (std::string(program.name) == "WaterShader") {
            shader->setUniform1i("u_Texture", 0);
            registry.setWaterDisplacementTexture(getTextureId(ShaderRegistry::WATER_DISPLACEMENT_TEXTURE));
            // The picture is sampled on unit 0 and the displacement on unit 1, matching
            // bindWaterTextures.
            shader->setUniform1i("u_Texture_displacement", 1);
            shader->setUniformMat4f("u_MVP", mvp);
            shader->setUniform1f("u_Amplitude", START_AMPLITUDE);
            shader->setUniform1f("u_Frequency", START_FREQUENCY);
            shader->setUniform1f("u_Noise", START_NOISE);
            shader->setUniform1f("u_Height", START_HEIGHT);
            shader->setUniform1f("u_Speed", START_SPEED);
            // The callback uploads "timedelta" every frame through updateWaterTime.
            registry.setFrameCallback(shader->getProgramId(), updateWaterTime);
        } else {
            shader->setUniformMat4f("u_MVP", mvp);
        }
        shader->unbind();
    }
    // Texture uploads that follow bind on the active unit; keep them off the water's unit 1.
    glActiveTexture(GL_TEXTURE0);
}

void setCameraUniforms(const Matrix4& view, const Matrix4& projection) {
    const Matrix4 mvp = projection * view;
    ShaderRegistry& registry = ShaderRegistry::getInstance();
    // Screen programs are left with the matrix initShaders gave them; names without a built
    // program are skipped.
    for (const char* name : {"BasicTexShader", "LineShader", "WaterShader"}) {
        Shader* shader = registry.getShader(name);
        if (!shader) continue;
        shader->bind();
        shader->setUniformMat4f("u_MVP", mvp);
        shader->unbind();
    }
}

void setWaterUniforms(float amplitude, float frequency, float noise, float height, float speed) {
    Shader* shader = ShaderRegistry::getInstance().getShader("WaterShader");
    if (!shader) return;
    shader->bind();
    shader->setUniform1f("u_Amplitude", amplitude);
    shader->setUniform1f("u_Frequency", frequency);
    shader->setUniform1f("u_Noise", noise);
    shader->setUniform1f("u_Height", height);
    shader->setUniform1f("u_Speed", speed);
    shader->unbind();
}

void updateWaterTime() {
    ShaderRegistry& registry = ShaderRegistry::getInstance();
    // The clock advances even when the water program is not built.
    const float x = registry.advanceWaterTime();
    Shader* shader = registry.getShader("WaterShader");
    if (!shader) return;
    shader->bind();
    shader->setUniform1f("timedelta", x);
    shader->unbind();
}

void bindWaterTextures() {
    // The stored id is 0 before initShaders has run and after release.
    bindWaterTextures(ShaderRegistry::getInstance().getWaterDisplacementTexture());
}

void bindWaterTextures(unsigned displacementTextureId) {
    if (ShaderRegistry::getInstance().isHeadless()) return;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, displacementTextureId);
    // Unit 0 is made active again so later texture binds do not land on unit 1.
    glActiveTexture(GL_TEXTURE0);
}

void unbindWaterTextures() {
    if (ShaderRegistry::getInstance().isHeadless()) return;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

} // namespace tork
