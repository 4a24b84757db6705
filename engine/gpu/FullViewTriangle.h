#pragma once

#include <glm/vec4.hpp>

namespace engine::gpu {

// One triangle that covers a whole viewport, for the passes that blend over a finished view:
// the bound program's vertex shader makes its corners from the vertex index.
class FullViewTriangle {
public:
    // Needs a current GL context.
    FullViewTriangle();
    ~FullViewTriangle();
    FullViewTriangle(const FullViewTriangle&) = delete;
    FullViewTriangle& operator=(const FullViewTriangle&) = delete;

    // Draws over `viewport` with the bound program, blended by the given GL blend factors, with
    // no depth test or culling; depth testing is on again afterwards.
    void Draw(const glm::ivec4& viewport, unsigned sourceColour, unsigned destinationColour,
              unsigned sourceAlpha, unsigned destinationAlpha) const;

private:
    unsigned vertexArray = 0;
};

}  // namespace engine::gpu
