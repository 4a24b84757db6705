/*
 * Declares the move-only owner of a GL program, which comes from Create, is made current with Use
 * and is fed through the Set overloads, chosen by the type of the value.
 */
#pragma once

#include "engine/core/Result.h"

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <string_view>
#include <unordered_map>

namespace engine::gpu {

// A linked GLSL program and its uniforms by name (looked up once each).
class ShaderProgram {
public:
    static Result<ShaderProgram> Create(std::string_view vertexSource,
                                        std::string_view fragmentSource);
    // Declaring the moves takes away the implicit copies, so no two objects delete the same
    // program.
    ShaderProgram(ShaderProgram&& other) noexcept;
    ShaderProgram& operator=(ShaderProgram&& other) noexcept;
    ~ShaderProgram();

    void Use() const;
    void Set(const char* name, int value);
    void Set(const char* name, float value);
    void Set(const char* name, const glm::vec2& value);
    void Set(const char* name, const glm::vec3& value);
    void Set(const char* name, const glm::vec4& value);
    void Set(const char* name, const glm::mat3& value);
    void Set(const char* name, const glm::mat4& value);

private:
    explicit ShaderProgram(unsigned program) : program(program) {}
    int Location(const char* name);

    // Zero means that nothing is owned, as after a move.
    unsigned program = 0;
    // Filled by Location, so it belongs to this program alone and has to move with it.
    std::unordered_map<std::string, int> locations;
};

}  // namespace engine::gpu
