/*
 * Compiles and links a shader pair, then uploads uniforms while skipping those that already hold
 * the value. Build makes the program and fills the name-to-location table that Uniform answers
 * from. Each Set goes through Changed, which keeps a CPU copy per location and decides whether GL
 * is called. A uniform written by a direct GL call bypasses that copy, so a later Set may wrongly
 * find nothing to do.
 */
#include "engine/render/gl/GlProgram.h"

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

namespace Engine {
namespace {

GLuint CompileStage(GLenum stage, const std::string& header, const char* source, std::string& error) {
    GLuint shader = glCreateShader(stage);
    const char* parts[] = {header.c_str(), source};
    // Both strings compile as one text, header first because #version must come before any other
    // code; null lengths mean each ends at its NUL.
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the closing NUL and is 0 when there is no log; the one-byte
    // minimum then yields an empty message.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.c_str();
    glDeleteShader(shader);
    return 0;
}

} // namespace

GlProgram::~GlProgram() {
    if (program_) glDeleteProgram(program_);
}

bool GlProgram::Build(const std::string& header, const char* vertexSource, const char* fragmentSource,
                      const std::vector<const char*>& attributes, std::string& error) {
    GLuint vs = CompileStage(GL_VERTEX_SHADER, header, vertexSource, error);
    if (!vs) return false;
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, header, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Bindings take effect only at the next link, so they must precede it. GlParticleBatch's list
    // puts aCorner at 0, aCenterSize at 1 and aColor at 2.
    for (size_t i = 0; i < attributes.size(); ++i)
        glBindAttribLocation(program, static_cast<GLuint>(i), attributes[i]);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here and go when the program does, whether or
    // not the link succeeded.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        error = "link: " + std::string(log.c_str());
        glDeleteProgram(program);
        return false;
    }
    // Reached only after a successful link, so a failed rebuild leaves the earlier program and its
    // tables in use.
    if (program_) glDeleteProgram(program_);
    program_ = program;
    // Remembered values belong to the old program; kept, they could suppress uploads the new one
    // needs.
    uploaded_.clear();
    ReadUniforms();
    return true;
}

void GlProgram::ReadUniforms() {
    uniforms_.clear();
    GLint count = 0, longest = 0;
    glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::string name(static_cast<size_t>(longest > 0 ? longest : 1), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program_, static_cast<GLuint>(i), longest, &length, &size, &type, name.data());
        const std::string uniform(name.data(), static_cast<size_t>(length));
        const GLint location = glGetUniformLocation(program_, uniform.c_str());
        if (location < 0) continue; // a member of a uniform block has no location of its own
        uniforms_[uniform] = location;
        // GL reports an array as "uName[0]"; dropping the last 3 of its 8 characters also files it
        // under "uName".
        if (uniform.size() > 3 && uniform.ends_with("[0]"))
            uniforms_[uniform.substr(0, uniform.size() - 3)] = location;
    }
}

GLint GlProgram::Uniform(const std::string& name) const {
    auto found = uniforms_.find(name);
    return found != uniforms_.end() ? found->second : -1;
}

bool GlProgram::Changed(GLint location, const float* values, size_t count) {
    if (location < 0) return false;
    auto found = std::find_if(uploaded_.begin(), uploaded_.end(),
                              [location](const Uploaded& u) { return u.location == location; });
    // A location's first value is uploaded even when it is all zeros, since a new entry is never
    // compared.
    if (found == uploaded_.end()) {
        found = uploaded_.insert(uploaded_.end(), {location, {}});
    } else if (std::equal(values, values + count, found->values.begin())) {
        return false;
    }
    std::copy_n(values, count, found->values.begin());
    return true;
}

void GlProgram::Set(GLint location, float value) {
    if (Changed(location, &value, 1)) glUniform1f(location, value);
}

void GlProgram::Set(GLint location, const glm::vec2& value) {
    if (Changed(location, glm::value_ptr(value), 2)) glUniform2fv(location, 1, glm::value_ptr(value));
}

void GlProgram::Set(GLint location, const glm::vec3& value) {
    if (Changed(location, glm::value_ptr(value), 3)) glUniform3fv(location, 1, glm::value_ptr(value));
}

void GlProgram::Set(GLint location, const glm::vec4& value) {
    if (Changed(location, glm::value_ptr(value), 4)) glUniform4fv(location, 1, glm::value_ptr(value));
}

void GlProgram::Set(GLint location, const glm::mat4& value) {
    // GLM stores matrices by column, as GL expects, hence no transpose.
    if (Changed(location, glm::value_ptr(value), 16))
        glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(value));
}

std::string GlProgram::HeaderForCurrentContext() {
    // ES fragment shaders have no default float precision, so the header must declare one.
    if (!GlContextIsDesktop()) return "#version 300 es\nprecision mediump float;\n";
    return "#version 330 core\n";
}

} // namespace Engine
