// The particle emitter's inspector panel: every setting of the effect in a table of labels and
// widgets, the pool, shape, over-time, render and animation sections, and a live preview (the
// effect runs in the level while it is tuned). Whatever is typed, the settings stay usable: the
// emitter's own sanitising runs after the widgets and counts never go negative.
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "editor/ComponentRemoval.h"
#include "editor/DirectoryWindow.h"
#include "editor/EditorPayloads.h"
#include "editor/GuiProbe.h"
#include "editor/PanelWidgets.h"
#include "entity/Entity.h"
#include "graphics/Animator.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "graphics/TextureStore.h"
#include "simulation/Particle.h"
#include "simulation/ParticleEmitter.h"

namespace tork {

namespace {

ImTextureID guiTexture(unsigned id) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
}

// A texture's path as the emitter names it: slashes only, from its first "res" on.
std::string emitterTextureName(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t res = path.find("res");
    return res == std::string::npos ? path : path.substr(res);
}

bool beginTable(const char* id) {
    return ImGui::BeginTable(id, 2, ImGuiTableFlags_Borders);
}

// One row of a label table: the label on the left, the widget drawn next on the right.
void row(const char* label) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableSetColumnIndex(1);
    ImGui::SetNextItemWidth(-1.0f);
}

bool dragSetting(const char* label, const char* id, float* value) {
    row(label);
    return editor::dragFloat(id, value, 1.0f, 0.0f, 0.0f, "%.3f");
}

bool inputSetting(const char* label, const char* id, float* value) {
    row(label);
    return editor::inputFloat(id, value, "%.3f");
}

bool checkSetting(const char* label, const char* id, bool* value) {
    row(label);
    return editor::checkbox(id, value);
}

bool vectorSetting(const char* label, const char* id, Vec3& value, int count = 3) {
    row(label);
    float values[3] = {value.x, value.y, value.z};
    if (!editor::dragFloats(id, values, count, 1.0f, "%.3f")) return false;
    value.x = values[0];
    value.y = values[1];
    if (count == 3) value.z = values[2];
    return true;
}

bool countSetting(const char* label, const char* id, int* value, int min) {
    row(label);
    return editor::inputInt(id, value, min);
}

// A collapsing section, closed at first.
bool section(const char* title) {
    const bool open = ImGui::CollapsingHeader(title);
    editor::probePanelItem(title);
    return open;
}

} // namespace

void ParticleEmitter::drawInspector() {
    if (!editor::beginPanel("Particle Emitter Component")) return;
    const auto live = [this] {
        const int count = std::clamp(run.activeCount, 0, static_cast<int>(run.particles.size()));
        return std::vector<Particle*>(run.particles.begin(), run.particles.begin() + count);
    };
    // A blueprint keeps settings only; its copies get the pools.
    const auto repool = [this] {
        if (!owner || !owner->isBlueprint) rebuildPool();
    };
    const auto showParticles = [&](bool on) {
        for (Particle* particle : live())
            if (particle && particle->getRenderer()) particle->getRenderer()->active = on;
    };

    if (ImGui::Button("Simulate")) {
        isEnabled = true;
        showParticles(true);
        initialize();
    }
    editor::probePanelItem("Simulate");

    if (beginTable("##ParticleSettings")) {
        if (checkSetting("IsEnabled", "##ParticleIsEnabled", &isEnabled)) showParticles(isEnabled);
        dragSetting("Duration", "##ParticleDuration", &duration);
        checkSetting("Looping", "##ParticleLooping", &looping);
        dragSetting("startLifetime", "##ParticleStartLifetime", &startLifeTime);
        dragSetting("warmupTime", "##ParticleWarmUp", &warmupTime);
        dragSetting("startDelay", "##ParticleStartDelay", &startDelay);
        dragSetting("startSpeed", "##ParticleStartSpeed", &startSpeed);
        vectorSetting("startDir", "##ParticleStartDir", startDir);
        vectorSetting("startScale", "##ParticleStartScale", startScale);
        checkSetting("flipRotation", "##ParticleFlipRotation", &flipRotation);
        checkSetting("flipX", "##ParticleFlipX", &flipX);
        checkSetting("flipY", "##ParticleFlipY", &flipY);
        dragSetting("gravityModifier", "##ParticleGravityModifier", &gravityModifier);
        row("emitterVelocity");
        ImGui::InputInt("##ParticleEmitterVelocity", &emitterVelocity, 1, 100);
        editor::probePanelItem("##ParticleEmitterVelocity");
        if (countSetting("maxParticles", "##ParticleMaxParticles", &maxParticles, 0)) {
            maxParticles = std::min(maxParticles, MAX_POOL);
            repool();
        }
        if (countSetting("ParticlestoSpawn", "##ParticleToSpawn", &particletoSpawn, 0))
            particletoSpawn = std::min(particletoSpawn, MAX_POOL);
        checkSetting("randomVelocity", "##ParticleRandomVelocity", &randomVel);
        if (randomVel) {
            inputSetting("minVel", "##ParticleminVel", &minVel);
            inputSetting("maxVel", "##ParticlemaxVel", &maxVel);
        }
        checkSetting("randomDirection", "##ParticlerandomDir", &shapeRandom);
        if (shapeRandom) {
            inputSetting("minAngle", "##ParticleminAng", &minAng);
            inputSetting("maxAngle", "##ParticlemaxAng", &maxAng);
        }
        checkSetting("sway", "##Particlesway", &sway);
        if (sway) {
            inputSetting("swaySpeed", "##ParticleswaySpeed", &swaySpeed);
            inputSetting("swayDist", "##ParticleswayDist", &swayDist);
            inputSetting("swayEase", "##ParticleswayEase", &swayEase);
        }
        checkSetting("AABBisVisible", "##ParticleCullVisible", &aabbIsVisible);
        checkSetting("emission", "##ParticleEmission", &emission);
        if (dragSetting("emissionOverTime", "##ParticleEmissionOverTime", &emissionOverTime)) {
            if (emissionOverTime < 0.0f)
                emissionOverTime = 0.0f;
            else
                // No infinite timer for 0: the emitter's own wait for a rate too small to use.
                run.emissionTimer = emissionOverTime > 0.0001f ? 1.0f / emissionOverTime : 10000.0f;
        }
        ImGui::EndTable();
    }

    if (ImGui::Button("RePool Particle")) repool();
    editor::probePanelItem("RePool Particle");

    if (section("Shape") && beginTable("##ParticleShape")) {
        vectorSetting("shapePosition", "##ParticleShapePosition", shapePosition);
        vectorSetting("shapeScale", "##ParticleShapeScale", shapeScale);
        checkSetting("randomSpawnPoint", "##ParticleRandomSpawnPoint", &randomSpawnPoint);
        ImGui::EndTable();
    }
    if (section("Velocity Over Time") && beginTable("##ParticleVelocity")) {
        checkSetting("velocityOverTime", "##ParticlevelocityOverTime", &velOverTime);
        vectorSetting("velocityLinear", "##ParticlevelocityLinear", velocityLinear, 2);
        ImGui::EndTable();
    }
    if (section("Scale Over Time")) {
        if (beginTable("##ParticleScale")) {
            checkSetting("scaleOverTime", "##ParticlescaleOverTime", &scaleOverTime);
            if (scaleOverTime) {
                dragSetting("scaleOverTimeStartingScale", "##ParticlescaleOverTimeStartingScale",
                            &scaleOverTimeStartingScale);
                dragSetting("scaleOverTimeEndingScale", "##ParticlescaleOverTimeEndingScale",
                            &scaleOverTimeEndingScale);
            }
            checkSetting("scaleLerp", "##ParticlescaleLerp", &scaleLerp);
            if (scaleLerp) {
                dragSetting("scaleLerpSpeed", "##ParticlescaleLerpSpeed", &scaleLerpSpeed);
                dragSetting("scaleMin", "##ParticlescaleMin", &scaleMin);
                dragSetting("scaleMax", "##ParticlescaleMax", &scaleMax);
            }
            ImGui::EndTable();
        }
        if (ImGui::Button("Recalculate Scale")) {
            if (scaleOverTime) {
                const float rate =
                    startLifeTime != 0.0f
                        ? (scaleOverTimeEndingScale - scaleOverTimeStartingScale) / startLifeTime
                        : 0.0f;
                run.scaleRate = Vec3(rate, rate, rate);
            } else if (scaleLerp) {
                run.scaleRate = Vec3(scaleMin, scaleMin, scaleMin);
            }
        }
        editor::probePanelItem("Recalculate Scale");
    }
    if (section("Rotation Over Time") && beginTable("##ParticleRotation")) {
        checkSetting("rotationOverTime", "##ParticlerotationOverTime", &rotationOverTime);
        dragSetting("rotationOverTimeAngle", "##ParticlerotationOverTimeAngle", &rotationOverTimeAngle);
        ImGui::EndTable();
    }

    if (section("Render")) {
        if (beginTable("##ParticleRenderTable")) {
            if (checkSetting("render", "##ParticleRender", &renderParticles)) showParticles(renderParticles);
            ImGui::EndTable();
        }
        ImGui::Text("Texture: %s", textureName.c_str());
        if (ImGui::ImageButton(guiTexture(run.textureId), ImVec2(100.0f, 100.0f)))
            ImGui::OpenPopup("##Particleselect");
        editor::probePanelItem("Texture");
        if (ImGui::BeginDragDropTarget()) {
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(TEXTURE_PAYLOAD)) {
                const TextureDragInfo dropped = readTexturePayload(*payload);
                run.textureId = dropped.textureId;
                textureName = dropped.path;
                quad.textureId = dropped.textureId;
            }
            ImGui::EndDragDropTarget();
        }
        // The particles' appearance: the quad shows the settings, and the settings (which are
        // saved) take what is edited on it.
        applyQuadColour();
        quad.drawInspector();
        textureWidth = quad.width;
        textureHeight = quad.height;
        colorR = quad.r;
        colorG = quad.g;
        colorB = quad.b;
        transparency = quad.alpha;
        int layer = static_cast<int>(textureDepth);
        if (editor::dragInt("Layer", &layer, 1.0f, 0, 2)) {
            textureDepth = static_cast<unsigned>(std::clamp(layer, 0, 2));
            for (Particle* particle : live())
                if (particle) particle->updateRenderer();
        }
        if (ImGui::BeginPopup("##Particleselect")) {
            ImGui::Text("Texture list");
            ImGui::Separator();
            ImGui::BeginChild("##Childy", ImVec2(350.0f, 400.0f), false,
                              ImGuiWindowFlags_AlwaysVerticalScrollbar);
            int column = 0;
            for (const Texture* texture : TextureStore::getTextureTable()) {
                if (!texture) continue;
                ImGui::PushID(texture);
                if (ImGui::ImageButton(guiTexture(texture->getId()), ImVec2(100.0f, 100.0f))) {
                    run.textureId = texture->getId();
                    textureName = emitterTextureName(texture->getPath());
                    quad.textureId = run.textureId;
                }
                editor::probeItem(texture->getPath().c_str());
                ImGui::PopID();
                if (++column % 4 != 0) ImGui::SameLine();
            }
            ImGui::EndChild();
            ImGui::EndPopup();
        }
    }

    if (section("Animation")) {
        if (beginTable("##ParticleAnimation")) {
            row("frames");
            editor::dragInt("##Particleframes", &frames, 1.0f, 0, 0);
            frames = std::max(frames, 0);
            dragSetting("animSpeed", "##ParticleanimSpeed", &animSpeed);
            checkSetting("animLoop", "##ParticleanimLoop", &animLoop);
            ImGui::EndTable();
        }
        if (ImGui::Button("Update Particle Anim")) {
            for (Particle* particle : live()) {
                if (!particle) continue;
                const auto state = static_cast<animation::AnimState>(animState);
                if (Renderer* renderer = particle->getRenderer()) {
                    renderer->addTextureState(textureName, animState);
                    renderer->setTextureState(animState);
                }
                addAnimation(animations, state, frames, animSpeed, animLoop);
                if (Animator* animator = particle->getAnimator())
                    animator->controller = AnimationController(animations);
            }
        }
        editor::probePanelItem("Update Particle Anim");
    }

    // Whatever was typed, the run keeps finite values and counts within the pool.
    sanitize();
    if (editor::removeButton()) editor::removeAfterFrame<ParticleEmitter>(owner);
    editor::endPanel();
}

} // namespace tork
