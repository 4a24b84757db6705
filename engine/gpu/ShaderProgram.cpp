/*
 * Compiles and links a vertex and a fragment shader into one GL program and sets its uniforms by
 * name. Create returns either a linked program or a failure with the driver's log, and deletes the
 * GL objects it made on the way. Each Set goes through Location, which asks GL for a name once and
 * then answers from the map. The object owns the program, and a move hands both program and map
 * over.
 */
#include "engine/gpu/ShaderProgram.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <utility>

namespace engine::gpu {
namespace {

Result<GLuint> Compile(GLenum stage, std::string_view source) {
    GLuint shader = glCreateShader(stage);
    const GLchar* text = source.data();
    // A string_view need not end in a zero, so the length is passed along.
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    char why[2048] = {};
    glGetShaderInfoLog(shader, sizeof why, nullptr, why);
    glDeleteShader(shader);
    return Failure(std::string("A shader does not compile: ") + why);
}

}  // namespace

Result<ShaderProgram> ShaderProgram::Create(std::string_view vertexSource,
                                            std::string_view fragmentSource) {
    const GLuint vertex = ENGINE_TRY(Compile(GL_VERTEX_SHADER, vertexSource));
    auto fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!fragment) {
        // ENGINE_TRY is not used for the fragment shader because the vertex shader has to be
        // deleted before returning.
        glDeleteShader(vertex);
        return fragment.GetError();
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment.Value());
    glLinkProgram(program);
    // GL only marks an attached shader for deletion, so both live on until the program itself is
    // deleted.
    glDeleteShader(vertex);
    glDeleteShader(fragment.Value());
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char why[2048] = {};
        glGetProgramInfoLog(program, sizeof why, nullptr, why);
        glDeleteProgram(program);
        return Failure(std::string("A shader program does not link: ") + why);
    }
    return ShaderProgram(program);
}

// The source is left with program 0, which its destructor skips, so the program is deleted only
// once.
ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : program(std::exchange(other.program, 0)), locations(std::move(other.locations)) {}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
    // Without this check, assigning an object to itself would delete its own program.
    if (this != &other) {
        if (program) glDeleteProgram(program);
        program = std::exchange(other.program, 0);
        locations = std::move(other.locations);
    }
    return *this;
}

ShaderProgram::~ShaderProgram() {
    if (program) glDeleteProgram(program);
}

void ShaderProgram::Use() const {
    glUseProgram(program);
}

// A name the program does not use gives -1, which is stored like any other location; GL ignores a
// uniform set at -1, so callers need not check.
int ShaderProgram::Location(const char* name) {
    auto found = locations.find(name);
    if (found != locations.end()) return found->second;
    const int location = glGetUniformLocation(program, name);
    locations.emplace(name, location);
    return location;
}

void ShaderProgram::Set(const char* name, int value) {
    // The glProgramUniform calls name the program themselves, so Set works whether or not Use was
    // called.
    glProgramUniform1i(program, Location(name), value);
}
void ShaderProgram::Set(const char* name, float value) {
    glProgramUniform1f(program, Location(name), value);
}
void ShaderProgram::Set(const char* name, const glm::vec2& value) {
    glProgramUniform2fv(program, Location(name), 1, glm::value_ptr(value));
}
void ShaderProgram::Set(const char* name, const glm::vec3& value) {
    glProgramUniform3fv(program, Location(name), 1, glm::value_ptr(value));
}
void ShaderProgram::Set(const char* name, const glm::vec4& value) {
    glProgramUniform4fv(program, Location(name), 1, glm::value_ptr(value));
}
void ShaderProgram::Set(const char* name, const glm::mat3& value) {
    // GL_FALSE means no transposing, as glm already stores matrices by columns like GL.
    glProgramUniformMatrix3fv(program, Location(name), 1, GL_FALSE, glm::value_ptr(value));
}
void ShaderProgram::Set(const char* name, const glm::mat4& value) {
    glProgramUniformMatrix4fv(program, Location(name), 1, GL_FALSE, glm::value_ptr(value));
}

}  // namespace engine::gpu
