#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/gl/GlApi.h"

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
    // The location of an active uniform, read from the table made at link time rather than asked
    // of the driver on every draw; -1 for a name the program does not use. An array answers to its
    // name with or without "[0]".
    GLint Uniform(const std::string& name) const;
    bool valid() const { return program_ != 0; }

    // "#version 300 es" with float precision when the context is GL ES, "#version 330 core" otherwise.
    static std::string HeaderForCurrentContext();

private:
    void ReadUniforms();

    GLuint program_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

} // namespace Engine
