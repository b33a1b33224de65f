/*
 * Turns a fault in a component's data into one line of text and sends it to the log or to the
 * startup failure path. Reject and Warn both build their text through Describe, so they word a
 * fault alike.
 */
#include "game/gameplay/SceneDataReport.h"

#include "engine/core/Context.h"
#include "engine/core/FileError.h"
#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace Orvo::Tidewick {

namespace {
// Walks up the parents and puts each name in front, so a Coin under Lane under Level gives
// "Level/Lane/Coin".
std::string ObjectPath(const Engine::GameObject& object) {
    std::string path = object.name();
    for (const Engine::Transform* t = object.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}
} // namespace

std::string SceneDataReport::Describe(const Engine::Component& where, const std::string& field,
                                      const std::string& problem) {
    const Engine::GameObject& object = where.gameObject();
    std::string scene = object.scene() ? object.scene()->path() : std::string("<no scene>");
    // The error object is built only for its wording and is not thrown; the text is copied into
    // the returned string before the temporary goes away.
    return Engine::FileError(scene, ObjectPath(object) + " (" + where.TypeName() + ")", field, problem)
        .what();
}

void SceneDataReport::Reject(const Engine::Component& where, const std::string& field,
                             const std::string& problem) {
    std::string message = Describe(where, field, problem);
    auto& context = Engine::Context::Current();
    // After startup this only logs and returns, so the caller must itself stop using the rejected
    // data.
    if (context.startingUp())
        context.Fail(message);
    else
        Engine::Log::Error(message);
}

void SceneDataReport::Warn(const Engine::Component& where, const std::string& field,
                           const std::string& problem) {
    Engine::Log::Warning(Describe(where, field, problem));
}

} // namespace Orvo::Tidewick
