#pragma once
#include <string>

namespace Engine {
class Component;
}

namespace Orvo::Tidewick {

// Reports editor data of a level scene that the game cannot play with, in the words of a file
// error: the scene, the object path, the field and the problem. While the game is starting up a
// rejection ends the program like any broken file would; later it is logged and only that level
// is left unplayable.
class SceneDataReport {
public:
    static void Reject(const Engine::Component& where, const std::string& field, const std::string& problem);
    // For data the game can play around: one warning line.
    static void Warn(const Engine::Component& where, const std::string& field, const std::string& problem);

    static std::string Describe(const Engine::Component& where, const std::string& field,
                                const std::string& problem);
};

} // namespace Orvo::Tidewick
