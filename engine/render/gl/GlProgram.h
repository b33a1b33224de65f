#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlState.h"
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Engine {

// A linked vertex + fragment shader pair. Sources are written once without a #version line: the
// header is chosen when the context is known, so the same text serves desktop GL 3.3 and ES 3.0.
class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Attribute names are bound to locations 0, 1, 2... in order, so vertex layouts stay fixed.
    // Returns false and fills `error` with the compiler's log when either stage or the link fails.
    bool Build(const std::string& header, const char* vertexSource, const char* fragmentSource,
               const std::vector<const char*>& attributes, std::string& error);
    void Use() const { glUseProgram(program_); }
    // The same through the mirror of the GL state, with no call when the program is in use already.
    void Use(GlState& state) const { state.UseProgram(program_); }
    // Uploads a uniform of this program, which must be in use, only when the value differs from
    // the one uploaded last: most of a frame's uniforms (the light, the screen's matrix, a
    // material's colours) are what they were the frame before. A location of -1 is left alone.
    void Set(GLint location, float value);
    void Set(GLint location, const glm::vec2& value);
    void Set(GLint location, const glm::vec3& value);
    void Set(GLint location, const glm::vec4& value);
    void Set(GLint location, const glm::mat4& value);
    // The location of an active uniform, read from the table made at link time rather than asked
    // of the driver on every draw; -1 for a name the program does not use. An array answers to its
    // name with or without "[0]".
    GLint Uniform(const std::string& name) const;
    bool valid() const { return program_ != 0; }

    // "#version 300 es" with float precision when the context is GL ES, "#version 330 core" otherwise.
    static std::string HeaderForCurrentContext();

private:
    void ReadUniforms();
    // Whether `count` floats differ from what `location` was last given, keeping them if so.
    bool Changed(GLint location, const float* values, size_t count);

    struct Uploaded {
        GLint location;
        std::array<float, 16> values;
    };

    GLuint program_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
    // A program has a handful of uniforms: a list searched in place.
    std::vector<Uploaded> uploaded_;
};

} // namespace Engine
