// The single registry of shader programs: program ids by name and names by program id, for
// renderers, batches and the editor, plus the per-frame uniform callbacks and the water effect's
// uniforms. Headless (the default) it knows the six programs by name with stand-in ids and makes
// no GL call; out of headless mode initShaders builds the real programs from res/shaders.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/Matrix4.h"

namespace tork {

class Shader;

// The water effect's clock: t starts at 0.01 and grows by one 60th a call; the uniform is 3.14 t,
// less 3.14 once that passes 3.14 (a single drop at the sixtieth call, not a periodic wrap).
struct WaterClock {
    float t = 0.01f;
    float advance();
};

class ShaderRegistry {
public:
    // What a Renderer falls back to when its shader name is not registered.
    static constexpr const char* DEFAULT_SHADER = "BasicTexShader";

    // The six programs, in the order they are built at start-up.
    static constexpr const char* SHADER_NAMES[] = {"BasicTexShader", "UIShader",     "TextShader",
                                                   "LineShader",     "LineShaderUI", "WaterShader"};

    // The texture the water program reads its displacement from, on texture unit 1.
    static constexpr const char* WATER_DISPLACEMENT_TEXTURE = "res/graphics/misc/waterdisplacement.png";

    // Created on first use, headless.
    static ShaderRegistry& getInstance();

    // Headless: the names of SHADER_NAMES are registered with ids 1 to 6 in that order (two
    // names of one file are two programs, so every name has its own id) and no GL call is
    // made. Switching the mode releases the programs built so far (a GL context must be
    // current when there are any) and empties the tables; entering headless mode fills them again.
    void setHeadless(bool value);
    bool isHeadless() const { return headless; }

    // Keeps programId under name and name under programId, replacing what was there.
    void registerShader(const std::string& name, unsigned programId);

    // Builds the program of the file (GL context current) and registers it under name,
    // replacing and releasing a program of that name. A program that does not build is
    // reported, released and not registered: the result is then null.
    Shader* loadShader(const std::string& name, const std::string& filePath);
    // The built program of name; null for an unregistered name and in headless mode.
    Shader* getShader(const std::string& name) const;

    bool hasShader(const std::string& name) const;

    // The program of name. An unregistered name gives the program of DEFAULT_SHADER, or 0 (drawn
    // with nothing) when that is not registered either; each such name is reported in one line,
    // the first time only.
    unsigned getShaderId(const std::string& name) const;

    // The registered name of a program; empty for a program the registry does not know.
    std::string getShaderName(unsigned programId) const;

    // Run once per drawn frame, before drawing.
    void setFrameCallback(unsigned programId, std::function<void()> callback);
    void runFrameCallbacks();

    // Every built program is deleted (GL context current) and forgotten with its callbacks.
    void release();

    float advanceWaterTime() { return waterClock.advance(); }
    unsigned getWaterDisplacementTexture() const { return waterDisplacementTexture; }
    void setWaterDisplacementTexture(unsigned textureId) { waterDisplacementTexture = textureId; }

private:
    ShaderRegistry();
    void registerStandInPrograms();
    void forget(const std::string& name);

    bool headless = true;
    std::unordered_map<std::string, unsigned> idsByName;
    std::unordered_map<unsigned, std::string> namesById;
    std::unordered_map<std::string, Shader*> shadersByName; // owning, from the memory manager
    std::unordered_map<unsigned, std::function<void()>> frameCallbacks;
    mutable std::unordered_set<std::string> reportedNames; // unknown names already reported
    WaterClock waterClock;
    unsigned waterDisplacementTexture = 0;
};

// Builds the six programs from res/shaders and gives them their start-up uniforms; registers
// the water time as the water program's frame callback. The caller switches the camera to its
// perspective projection first and passes its matrices: the world programs get
// perspective x view, the screen programs orthographic x the view of an eye at (0, 0, 10).
// Texture unit 0 is the active unit afterwards. Nothing happens in headless mode.
void initShaders(ShaderRegistry& registry, const Matrix4& perspective, const Matrix4& orthographic,
                 const Matrix4& view);

// "u_MVP" = projection x view on the world programs "BasicTexShader", "LineShader", "WaterShader".
void setCameraUniforms(const Matrix4& view, const Matrix4& projection);

// Uploads one run's water values to "WaterShader": u_Amplitude, u_Frequency, u_Noise, u_Height,
// u_Speed.
void setWaterUniforms(float amplitude, float frequency, float noise, float height, float speed);

// The water program's frame callback: advances the water clock and uploads "timedelta".
void updateWaterTime();

// Around a run of water quads: the displacement texture on unit 1 (the registry's, or the given
// one), and unit 0, which the quad batch binds the picture to, left active; unbinding clears
// unit 1 and leaves unit 0 active. No GL call in headless mode.
void bindWaterTextures();
void bindWaterTextures(unsigned displacementTextureId);
void unbindWaterTextures();

} // namespace tork
