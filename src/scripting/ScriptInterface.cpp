#include "scripting/ScriptInterface.h"

#include "audio/Sound.h"
#include "core/Engine.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/SaveData.h"
#include "entity/Transform.h"
#include "game/CurrentScene.h"
#include "game/CursorObject.h"
#include "game/GameSceneBase.h"
#include "game/Transitions.h"
#include "graphics/Animator.h"
#include "graphics/GameCamera.h"
#include "graphics/Renderer.h"
#include "graphics/Text.h"
#include "platform/InputSystem.h"
#include "platform/WindowSystem.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaState.h"
#include "scripting/Script.h"
#include "simulation/AI.h"
#include "simulation/AISystem.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/Lure.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/ParticleSystem.h"

namespace tork {

namespace {

template <class C>
void setComponent(LuaState& lua, const LuaRef& environment, const char* name, Entity& entity) {
    if (C* component = entity.getComponent<C>()) lua.setField(environment, name, component);
}

} // namespace

// The order is fixed: a type registered again keeps its entries and gains the new ones, and the
// globals set afterwards replace the type tables of the same name ("SaveData", "Sound", "AI").
// The types and globals of other parts slot in where their comments stand.
void registerScriptInterface(LuaState& lua) {
    registerMathBindings(lua);               // "Point", "Vec2", "Vec3"
    registerTextureStateEnums(lua);          // "TextureState", "AnimState"
    GameSceneBase::registerLuaBindings(lua); // "SceneState", "GameSceneBase"
    CursorObject::registerLuaBindings(lua); // "CursorState", "CursorObject"
    registerMinSecBindings(lua);
    Transitions::registerLuaBindings(lua);
    registerGameCameraBindings(lua); // "GameCamera", "CAMPROJ"
    registerSaveDataBindings(lua);
    registerSoundBindings(lua); // "Sound", "SoundCode"
    registerEngineBindings(lua);
    registerTransformBindings(lua);
    registerRendererBindings(lua);
    registerColliderBindings(lua);
    registerScriptBindings(lua);
    registerTextBindings(lua);
    registerAnimatorBindings(lua);
    registerAIBindings(lua); // "AIState", "AIType", "AI"
    registerLureBindings(lua);
    registerParticleEmitterBindings(lua);
    registerEntityBindings(lua);
    registerWindowSystemBindings(lua);
    registerInputSystemBindings(lua); // "KeyCode", "InputSystem"
    registerAISystemBindings(lua);
    registerCollisionSystemBindings(lua);
    registerParticleSystemBindings(lua);
    registerEntityFactoryBindings(lua);
    registerEntityParticleEmitterBinding(lua);

    lua.setGlobal("Application", Engine::get());
    lua.setGlobal("Window", WindowSystem::get());
    lua.setGlobal("GameObject", factory::EntityFactory::get());
    lua.setGlobal("Scene", getCurrentScene());
    lua.setGlobal("Input", input::InputSystem::get());
    // "AI" names the AI system, never the component's type.
    lua.setGlobal("AI", ai::AISystem::get());
    lua.setGlobal("Collision", collision::CollisionSystem::get());
    lua.setGlobal("Camera", GameCamera::getInstance());
    lua.setGlobal("SaveData", &SaveData::getInstance());
    lua.setGlobal("Sound", Sound::getInstance());
    lua.setGlobal("ParticleSystem", particlesystem::ParticleSystem::get());

    registerMathFunctions(lua);
}

void populateEnvironment(LuaState& lua, const LuaRef& environment, Entity& entity, Script& script,
                         const ScriptVariableWriter& writeVariables) {
    lua.setField(environment, "entity", &entity);
    lua.setField(environment, "script", &script);
    setComponent<Renderer>(lua, environment, "renderer", entity);
    setComponent<Transform>(lua, environment, "transform", entity);
    setComponent<Collider>(lua, environment, "collider", entity);
    setComponent<Animator>(lua, environment, "animator", entity);
    setComponent<ParticleEmitter>(lua, environment, "particleEmitter", entity);
    setComponent<AI>(lua, environment, "ai", entity);
    setComponent<Lure>(lua, environment, "lure", entity);
    if (writeVariables) writeVariables(lua, environment, script);
    setComponent<Text>(lua, environment, "text", entity);
}

} // namespace tork
