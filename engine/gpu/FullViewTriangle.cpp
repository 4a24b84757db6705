/*
 * Draws three vertices without any vertex data, setting the blend, depth and culling state around
 * the call; blending and culling are both off afterwards, whatever they were before.
 */
#include "engine/gpu/FullViewTriangle.h"

#include <epoxy/gl.h>

namespace engine::gpu {

FullViewTriangle::FullViewTriangle() {
    // Stays empty of buffers: a core profile refuses to draw with no vertex array bound, even when
    // the shader reads no attributes.
    glCreateVertexArrays(1, &vertexArray);
}

FullViewTriangle::~FullViewTriangle() {
    glDeleteVertexArrays(1, &vertexArray);
}

void FullViewTriangle::Draw(const glm::ivec4& viewport, unsigned sourceColour,
                            unsigned destinationColour, unsigned sourceAlpha,
                            unsigned destinationAlpha) const {
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(sourceColour, destinationColour, sourceAlpha, destinationAlpha);
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace engine::gpu
