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

// ImGui takes a texture as an opaque pointer-sized handle, so the unsigned id is widened through
// uintptr_t before the cast.
ImTextureID guiTexture(unsigned id) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
}

// A texture's path as the emitter names it: slashes only, from its first "res" on.
std::string emitterTextureName(std::string path) {
    // Example: "C:\game\res\img\a.png" becomes "res/img/a.png"; a path with no "res" comes back
    // with only its slashes turned.
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t res = path.find("res");
    return res == std::string::npos ? path : path.substr(res);
}

bool beginTable(const char* id) {
    // Two columns, for labels and widgets, which row fills; each true must be closed with
    // EndTable.
    return ImGui::BeginTable(id, 2, ImGuiTableFlags_Borders);
}

// One row of a label table: the label on the left, the widget drawn next on the right.
void row(const char* label) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableSetColumnIndex(1);
    // A width of -1 stretches the next widget to the column's right edge.
    ImGui::SetNextItemWidth(-1.0f);
}

bool dragSetting(const char* label, const char* id, float* value) {
    row(label);
    // The range 0..0 leaves the drag unbounded; only NaN and infinity are refused.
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
    // Values are written back only on a change; with count 2 the z value stays as it was.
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
    // Unlike beginPanel's tree node, a collapsing header needs no pop, so a false return can
    // simply end the section.
    const bool open = ImGui::CollapsingHeader(title);
    editor::probePanelItem(title);
    return open;
}

} // namespace

// The emitter's panel, one function per section from top to bottom. A friend of the emitter: it
// shows and edits the run and the appearance that the emitter keeps to itself.
class ParticleEmitterPanel {
public:
    // Holds only a reference: the panel lives for a single call inside drawInspector.
    explicit ParticleEmitterPanel(ParticleEmitter& emitter) : e(emitter) {}

    // The three setting groups share one table; the RePool button and the collapsing sections
    // follow it in this order.
    void draw() {
        drawSimulateButton();
        if (beginTable("##ParticleSettings")) {
            drawRunSettings();
            drawSpawnSettings();
            drawEmissionSettings();
            ImGui::EndTable();
        }
        if (ImGui::Button("RePool Particle")) repool();
        editor::probePanelItem("RePool Particle");
        drawShapeSection();
        drawVelocitySection();
        drawScaleSection();
        drawRotationSection();
        drawRenderSection();
        drawAnimationSection();
    }

private:
    std::vector<Particle*> live() const {
        // activeCount is clamped to the pool's size, so a stale or negative count cannot read past
        // the vector; activeCount 50 with 30 pooled gives 30 pointers.
        const int count = std::clamp(e.run.activeCount, 0, static_cast<int>(e.run.particles.size()));
        return std::vector<Particle*>(e.run.particles.begin(), e.run.particles.begin() + count);
    }
    // A blueprint keeps settings only; its copies get the pools.
    void repool() {
        // The pool is also rebuilt when there is no owner; only an owner marked as a blueprint
        // skips it.
        if (!e.owner || !e.owner->isBlueprint) e.rebuildPool();
    }
    void showParticles(bool on) {
        // Null particles and particles without a renderer are skipped.
        for (Particle* particle : live())
            if (particle && particle->getRenderer()) particle->getRenderer()->active = on;
    }

    void drawSimulateButton() {
        if (ImGui::Button("Simulate")) {
            // The emitter is enabled and its live particles are shown before initialize is called.
            e.isEnabled = true;
            showParticles(true);
            e.initialize();
        }
        editor::probePanelItem("Simulate");
    }

    // How long a run lasts and how every particle starts.
    void drawRunSettings() {
        // Particle visibility changes only when the flag is edited; drawing the checkbox leaves
        // the renderers alone.
        if (checkSetting("IsEnabled", "##ParticleIsEnabled", &e.isEnabled)) showParticles(e.isEnabled);
        dragSetting("Duration", "##ParticleDuration", &e.duration);
        checkSetting("Looping", "##ParticleLooping", &e.looping);
        dragSetting("startLifetime", "##ParticleStartLifetime", &e.startLifeTime);
        dragSetting("warmupTime", "##ParticleWarmUp", &e.warmupTime);
        dragSetting("startDelay", "##ParticleStartDelay", &e.startDelay);
        dragSetting("startSpeed", "##ParticleStartSpeed", &e.startSpeed);
        vectorSetting("startDir", "##ParticleStartDir", e.startDir);
        vectorSetting("startScale", "##ParticleStartScale", e.startScale);
        checkSetting("flipRotation", "##ParticleFlipRotation", &e.flipRotation);
        checkSetting("flipX", "##ParticleFlipX", &e.flipX);
        checkSetting("flipY", "##ParticleFlipY", &e.flipY);
        dragSetting("gravityModifier", "##ParticleGravityModifier", &e.gravityModifier);
    }

    // The motion rule, the pool and the draws made at each spawn.
    void drawSpawnSettings() {
        row("emitterVelocity");
        // Plain ImGui instead of inputInt, so no minimum applies here and the widget is probed
        // separately.
        ImGui::InputInt("##ParticleEmitterVelocity", &e.emitterVelocity, 1, 100);
        editor::probePanelItem("##ParticleEmitterVelocity");
        if (countSetting("maxParticles", "##ParticleMaxParticles", &e.maxParticles, 0)) {
            // countSetting keeps the value at 0 or more, and this caps it at MAX_POOL before the
            // pool is rebuilt; typing a huge value stores MAX_POOL.
            e.maxParticles = std::min(e.maxParticles, ParticleEmitter::MAX_POOL);
            repool();
        }
        if (countSetting("ParticlestoSpawn", "##ParticleToSpawn", &e.particletoSpawn, 0))
            e.particletoSpawn = std::min(e.particletoSpawn, ParticleEmitter::MAX_POOL);
        checkSetting("randomVelocity", "##ParticleRandomVelocity", &e.randomVel);
        // The min and max rows show only while their mode is on; the hidden values are kept.
        if (e.randomVel) {
            inputSetting("minVel", "##ParticleminVel", &e.minVel);
            inputSetting("maxVel", "##ParticlemaxVel", &e.maxVel);
        }
        checkSetting("randomDirection", "##ParticlerandomDir", &e.shapeRandom);
        if (e.shapeRandom) {
            inputSetting("minAngle", "##ParticleminAng", &e.minAng);
            inputSetting("maxAngle", "##ParticlemaxAng", &e.maxAng);
        }
        checkSetting("sway", "##Particlesway", &e.sway);
        if (e.sway) {
            inputSetting("swaySpeed", "##ParticleswaySpeed", &e.swaySpeed);
            inputSetting("swayDist", "##ParticleswayDist", &e.swayDist);
            inputSetting("swayEase", "##ParticleswayEase", &e.swayEase);
        }
    }

    void drawEmissionSettings() {
        checkSetting("AABBisVisible", "##ParticleCullVisible", &e.aabbIsVisible);
        checkSetting("emission", "##ParticleEmission", &e.emission);
        if (dragSetting("emissionOverTime", "##ParticleEmissionOverTime", &e.emissionOverTime)) {
            // A negative rate becomes 0 and the timer is left as it was; a rate of 4 per second
            // resets the timer to 0.25, and a rate dragged to exactly 0 gets the 10000 wait.
            if (e.emissionOverTime < 0.0f)
                e.emissionOverTime = 0.0f;
            else
                // No infinite timer for 0: the emitter's own wait for a rate too small to use.
                e.run.emissionTimer = e.emissionOverTime > 0.0001f ? 1.0f / e.emissionOverTime : 10000.0f;
        }
    }

    void drawShapeSection() {
        // When the header is closed, beginTable is never called, so EndTable is needed only when
        // the table itself began.
        if (!section("Shape") || !beginTable("##ParticleShape")) return;
        vectorSetting("shapePosition", "##ParticleShapePosition", e.shapePosition);
        vectorSetting("shapeScale", "##ParticleShapeScale", e.shapeScale);
        checkSetting("randomSpawnPoint", "##ParticleRandomSpawnPoint", &e.randomSpawnPoint);
        ImGui::EndTable();
    }

    void drawVelocitySection() {
        if (!section("Velocity Over Time") || !beginTable("##ParticleVelocity")) return;
        checkSetting("velocityOverTime", "##ParticlevelocityOverTime", &e.velOverTime);
        // Only x and y of velocityLinear are edited; z keeps its value.
        vectorSetting("velocityLinear", "##ParticlevelocityLinear", e.velocityLinear, 2);
        ImGui::EndTable();
    }

    void drawScaleSection() {
        // The Recalculate button sits outside the table, so it is drawn even when the table fails
        // to begin.
        if (!section("Scale Over Time")) return;
        if (beginTable("##ParticleScale")) {
            checkSetting("scaleOverTime", "##ParticlescaleOverTime", &e.scaleOverTime);
            if (e.scaleOverTime) {
                dragSetting("scaleOverTimeStartingScale", "##ParticlescaleOverTimeStartingScale",
                            &e.scaleOverTimeStartingScale);
                dragSetting("scaleOverTimeEndingScale", "##ParticlescaleOverTimeEndingScale",
                            &e.scaleOverTimeEndingScale);
            }
            checkSetting("scaleLerp", "##ParticlescaleLerp", &e.scaleLerp);
            if (e.scaleLerp) {
                dragSetting("scaleLerpSpeed", "##ParticlescaleLerpSpeed", &e.scaleLerpSpeed);
                dragSetting("scaleMin", "##ParticlescaleMin", &e.scaleMin);
                dragSetting("scaleMax", "##ParticlescaleMax", &e.scaleMax);
            }
            ImGui::EndTable();
        }
        if (ImGui::Button("Recalculate Scale")) {
            if (e.scaleOverTime) {
                // The change per second over one lifetime: start 1, end 3 and lifetime 2 give 1 on
                // every axis; a zero lifetime gives 0 instead of a division by zero.
                const float rate =
                    e.startLifeTime != 0.0f
                        ? (e.scaleOverTimeEndingScale - e.scaleOverTimeStartingScale) / e.startLifeTime
                        : 0.0f;
                e.run.scaleRate = Vec3(rate, rate, rate);
            } else if (e.scaleLerp) {
                e.run.scaleRate = Vec3(e.scaleMin, e.scaleMin, e.scaleMin);
            }
        }
        editor::probePanelItem("Recalculate Scale");
    }

    void drawRotationSection() {
        if (!section("Rotation Over Time") || !beginTable("##ParticleRotation")) return;
        checkSetting("rotationOverTime", "##ParticlerotationOverTime", &e.rotationOverTime);
        dragSetting("rotationOverTimeAngle", "##ParticlerotationOverTimeAngle", &e.rotationOverTimeAngle);
        ImGui::EndTable();
    }

    void drawRenderSection() {
        if (!section("Render")) return;
        if (beginTable("##ParticleRenderTable")) {
            // Like IsEnabled, visibility follows the flag only when it is edited.
            if (checkSetting("render", "##ParticleRender", &e.renderParticles))
                showParticles(e.renderParticles);
            ImGui::EndTable();
        }
        drawTextureButton();
        drawAppearance();
        drawTexturePopup();
    }

    // The current texture; pressed it opens the texture list, and a texture dropped on it is taken.
    void drawTextureButton() {
        ImGui::Text("Texture: %s", e.textureName.c_str());
        if (ImGui::ImageButton(guiTexture(e.run.textureId), ImVec2(100.0f, 100.0f)))
            ImGui::OpenPopup("##Particleselect");
        editor::probePanelItem("Texture");
        if (ImGui::BeginDragDropTarget()) {
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(TEXTURE_PAYLOAD)) {
                // The run's id, the saved name and the quad's id are set together; the dropped
                // path is stored as the payload gives it, without emitterTextureName.
                const TextureDragInfo dropped = readTexturePayload(*payload);
                e.run.textureId = dropped.textureId;
                e.textureName = dropped.path;
                e.quad.textureId = dropped.textureId;
            }
            ImGui::EndDragDropTarget();
        }
    }

    // The particles' appearance: the quad shows the settings, and the settings (which are
    // saved) take what is edited on it.
    void drawAppearance() {
        // applyQuadColour runs before the quad's inspector. Afterwards the quad's width, height,
        // colour and alpha are copied back into the saved settings on every frame, whether or not
        // they were edited.
        e.applyQuadColour();
        e.quad.drawInspector();
        e.textureWidth = e.quad.width;
        e.textureHeight = e.quad.height;
        e.colorR = e.quad.r;
        e.colorG = e.quad.g;
        e.colorB = e.quad.b;
        e.transparency = e.quad.alpha;
        // The layer is edited as an int in 0..2 and clamped again when stored, so the unsigned
        // depth never takes a negative value; live particles then call updateRenderer.
        int layer = static_cast<int>(e.textureDepth);
        if (editor::dragInt("Layer", &layer, 1.0f, 0, 2)) {
            e.textureDepth = static_cast<unsigned>(std::clamp(layer, 0, 2));
            for (Particle* particle : live())
                if (particle) particle->updateRenderer();
        }
    }

    void drawTexturePopup() {
        if (!ImGui::BeginPopup("##Particleselect")) return;
        ImGui::Text("Texture list");
        ImGui::Separator();
        ImGui::BeginChild("##Childy", ImVec2(350.0f, 400.0f), false,
                          ImGuiWindowFlags_AlwaysVerticalScrollbar);
        int column = 0;
        for (const Texture* texture : TextureStore::getTextureTable()) {
            // Null entries in the texture table are skipped.
            if (!texture) continue;
            // Using the texture pointer as the ID keeps the buttons of textures that share an id
            // apart.
            ImGui::PushID(texture);
            if (ImGui::ImageButton(guiTexture(texture->getId()), ImVec2(100.0f, 100.0f))) {
                e.run.textureId = texture->getId();
                // A pick from the list is named through emitterTextureName, so the saved name
                // starts at "res" with forward slashes.
                e.textureName = emitterTextureName(texture->getPath());
                e.quad.textureId = e.run.textureId;
            }
            editor::probeItem(texture->getPath().c_str());
            ImGui::PopID();
            // Four buttons per row: SameLine follows every button except each fourth.
            if (++column % 4 != 0) ImGui::SameLine();
        }
        ImGui::EndChild();
        ImGui::EndPopup();
    }

    void drawAnimationSection() {
        if (!section("Animation")) return;
        if (beginTable("##ParticleAnimation")) {
            row("frames");
            // The range 0..0 leaves the drag unbounded, so a negative frame count is caught by the
            // max on the next line.
            editor::dragInt("##Particleframes", &e.frames, 1.0f, 0, 0);
            e.frames = std::max(e.frames, 0);
            dragSetting("animSpeed", "##ParticleanimSpeed", &e.animSpeed);
            checkSetting("animLoop", "##ParticleanimLoop", &e.animLoop);
            ImGui::EndTable();
        }
        if (ImGui::Button("Update Particle Anim")) {
            for (Particle* particle : live()) {
                if (!particle) continue;
                // The converted state goes to addAnimation, while the renderer is given the raw
                // animState value.
                const auto state = static_cast<animation::AnimState>(e.animState);
                if (Renderer* renderer = particle->getRenderer()) {
                    renderer->addTextureState(e.textureName, e.animState);
                    renderer->setTextureState(e.animState);
                }
                // This runs once per live particle, always on the emitter's own animations, and
                // each animator's controller is built from them as they stand at that point; with
                // no live particles nothing changes.
                addAnimation(e.animations, state, e.frames, e.animSpeed, e.animLoop);
                if (Animator* animator = particle->getAnimator())
                    animator->controller = AnimationController(e.animations);
            }
        }
        editor::probePanelItem("Update Particle Anim");
    }

    ParticleEmitter& e;
};

void ParticleEmitter::drawInspector() {
    // A closed panel returns here, so sanitize and the remove button are skipped as well.
    if (!editor::beginPanel("Particle Emitter Component")) return;
    ParticleEmitterPanel(*this).draw();
    // Whatever was typed, the run keeps finite values and counts within the pool.
    sanitize();
    // Removal waits until after the frame, so the emitter this panel edits still exists through
    // endPanel.
    if (editor::removeButton()) editor::removeAfterFrame<ParticleEmitter>(owner);
    editor::endPanel();
}

} // namespace tork
