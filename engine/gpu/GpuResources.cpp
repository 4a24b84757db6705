/*
 * Keeps GL copies of meshes and textures in two maps keyed by the owner's address, with a weak
 * pointer in each entry to tell whether the address still means the same owner. MeshFor and
 * TextureFor look an entry up, upload when it is new or taken over, and hand back the GL object. A
 * mesh is uploaded once, while a texture follows its revision. FreeUnused removes entries whose
 * owner is gone. All of this except the counters needs the GL context current.
 */
#include "engine/gpu/GpuResources.h"

#include "engine/av/Texture.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace engine::gpu {
namespace {

// The attribute slots the shaders read.
enum Attribute : GLuint { POSITION = 0, NORMAL = 1, UV = 2, COLOR = 3 };

// Compares the shared pointers' control blocks, not the addresses. The weak pointer keeps its
// block alive after the owner dies, so a new object at the old address has a different block and
// gives false.
template <typename Owner>
bool Owns(const std::weak_ptr<Owner>& watched, const std::shared_ptr<Owner>& owner) {
    return !watched.owner_before(owner) && !owner.owner_before(watched);
}

}  // namespace

// The context has to be current here, since the GL names are deleted through it.
GpuResources::~GpuResources() {
    for (auto& [mesh, entry] : meshes) Release(entry);
    for (auto& [texture, entry] : textures) Release(entry);
}

void GpuResources::Release(MeshEntry& entry) {
    if (entry.gpu.vertexArray) glDeleteVertexArrays(1, &entry.gpu.vertexArray);
    if (entry.gpu.vertexBuffer) glDeleteBuffers(1, &entry.gpu.vertexBuffer);
    if (entry.gpu.indexBuffer) glDeleteBuffers(1, &entry.gpu.indexBuffer);
    // Clears the attribute flags along with the names, so a mesh that takes over the slot starts
    // from nothing.
    entry.gpu = {};
}

void GpuResources::Release(TextureEntry& entry) {
    if (entry.name) glDeleteTextures(1, &entry.name);
    entry.name = 0;
}

// The pointer returned stays good while other meshes are added, as an unordered_map does not move
// its elements when it grows. It ends when FreeUnused erases the entry.
const GpuMesh* GpuResources::MeshFor(const std::shared_ptr<render::Mesh>& mesh) {
    if (!mesh) return nullptr;
    auto [found, added] = meshes.try_emplace(mesh.get());
    MeshEntry& entry = found->second;
    // Another mesh at the address of one that is gone takes its slot.
    if (!added && !Owns(entry.owner, mesh)) {
        Release(entry);
        added = true;
    }
    if (added) {
        entry.owner = mesh;
        Upload(*mesh, entry);
    }
    // An unusable mesh keeps its entry too, so it is checked and warned about once, not on each
    // frame. Changes made to a mesh after its first use are not picked up.
    return entry.usable ? &entry.gpu : nullptr;
}

void GpuResources::Upload(const render::Mesh& mesh, MeshEntry& entry) {
    const std::size_t vertices = mesh.positions.size();
    // Stays false on the early returns below, which leave the entry without GL objects.
    entry.usable = false;
    if (vertices == 0 || mesh.indices.empty()) return;
    if (std::any_of(mesh.indices.begin(), mesh.indices.end(),
                    [&](std::uint32_t index) { return index >= vertices; })) {
        log::Warning("The mesh " + mesh.name + " has an index past its vertices; it is not drawn");
        return;
    }
    GpuMesh& gpu = entry.gpu;
    // An attribute counts only with exactly one value per vertex; a run of another length is left
    // out, since drawing would read past its end or mix it up with the next.
    gpu.hasNormals = mesh.normals.size() == vertices;
    gpu.hasUvs = mesh.uvs.size() == vertices;
    gpu.hasColors = mesh.colors.size() == vertices;
    const std::size_t positionBytes = vertices * sizeof(glm::vec3);
    const std::size_t normalBytes = gpu.hasNormals ? vertices * sizeof(glm::vec3) : 0;
    const std::size_t uvBytes = gpu.hasUvs ? vertices * sizeof(glm::vec2) : 0;
    const std::size_t colorBytes = gpu.hasColors ? vertices * sizeof(glm::vec4) : 0;

    glCreateBuffers(1, &gpu.vertexBuffer);
    // The runs lie one after another, not interleaved. Four vertices with normals and uvs but no
    // colours take 48 + 48 + 32 = 128 bytes, with the normals at byte 48 and the uvs at 96.
    glNamedBufferStorage(
        gpu.vertexBuffer,
        static_cast<GLsizeiptr>(positionBytes + normalBytes + uvBytes + colorBytes), nullptr,
        GL_DYNAMIC_STORAGE_BIT);
    glCreateVertexArrays(1, &gpu.vertexArray);
    std::size_t offset = 0;
    // Appends one run at `offset` and points the attribute at it. Each slot uses the buffer
    // binding of its own number, and the stride is the size of one value because the run is
    // tightly packed.
    auto attribute = [&](Attribute slot, const void* data, std::size_t bytes, int components) {
        glNamedBufferSubData(gpu.vertexBuffer, static_cast<GLintptr>(offset),
                             static_cast<GLsizeiptr>(bytes), data);
        glVertexArrayVertexBuffer(gpu.vertexArray, slot, gpu.vertexBuffer,
                                  static_cast<GLintptr>(offset),
                                  static_cast<GLsizei>(components * sizeof(float)));
        glVertexArrayAttribFormat(gpu.vertexArray, slot, components, GL_FLOAT, GL_FALSE, 0);
        glVertexArrayAttribBinding(gpu.vertexArray, slot, slot);
        glEnableVertexArrayAttrib(gpu.vertexArray, slot);
        offset += bytes;
    };
    attribute(POSITION, mesh.positions.data(), positionBytes, 3);
    if (gpu.hasNormals) attribute(NORMAL, mesh.normals.data(), normalBytes, 3);
    if (gpu.hasUvs) attribute(UV, mesh.uvs.data(), uvBytes, 2);
    if (gpu.hasColors) attribute(COLOR, mesh.colors.data(), colorBytes, 4);

    glCreateBuffers(1, &gpu.indexBuffer);
    glNamedBufferStorage(gpu.indexBuffer,
                         static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                         mesh.indices.data(), 0);
    // The vertex array remembers its index buffer, so a draw has to bind only the vertex array.
    glVertexArrayElementBuffer(gpu.vertexArray, gpu.indexBuffer);
    entry.usable = true;
}

unsigned GpuResources::TextureFor(const std::shared_ptr<av::Texture>& texture, TextureUse use) {
    if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return 0;
    // The use is part of the key because format, wrapping and mip levels depend on it: one texture
    // used in two ways has two copies.
    auto [found, added] = textures.try_emplace(TextureKey{texture.get(), use});
    TextureEntry& entry = found->second;
    if (!added && !Owns(entry.owner, texture)) {
        Release(entry);
        added = true;
    }
    if (added) entry.owner = texture;
    if (added || entry.revision != texture->Revision() || !entry.name) {
        Upload(*texture, use, entry);
    }
    return entry.name;
}

void GpuResources::Upload(const av::Texture& texture, TextureUse use, TextureEntry& entry) {
    const int width = texture.Width(), height = texture.Height();
    // Storage made by glTextureStorage2D cannot be resized, so a new size needs a new texture and
    // the name changes. After a takeover the old width and height remain in the entry; the zero
    // name is what forces new storage then.
    if (!entry.name || entry.width != width || entry.height != height) {
        Release(entry);
        // A full mip chain down to one pixel: 1024 x 512 gives 1 + 10 = 11 levels, and 1000 x 600
        // gives 1 + 9 = 10.
        const int levels = use == TextureUse::Canvas
                               ? 1
                               : 1 + static_cast<int>(std::log2(std::max(width, height)));
        glCreateTextures(GL_TEXTURE_2D, 1, &entry.name);
        glTextureStorage2D(entry.name, levels,
                           use == TextureUse::SceneColor ? GL_SRGB8_ALPHA8 : GL_RGBA8, width,
                           height);
        const GLint wrap = use == TextureUse::Canvas ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        glTextureParameteri(entry.name, GL_TEXTURE_WRAP_S, wrap);
        glTextureParameteri(entry.name, GL_TEXTURE_WRAP_T, wrap);
        glTextureParameteri(entry.name, GL_TEXTURE_MIN_FILTER,
                            levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTextureParameteri(entry.name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        entry.width = width;
        entry.height = height;
    }
    // Rows are read back to back; an alignment of 8 set elsewhere would expect padding after rows
    // of odd width. GL reads width * height * 4 bytes from the pixels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(entry.name, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                        texture.Pixels().data());
    // The smaller levels do not follow level 0 by themselves, so each upload rebuilds them.
    if (use != TextureUse::Canvas) glGenerateTextureMipmap(entry.name);
    entry.revision = texture.Revision();
    ++textureUploads;
}

// Dead owners are noticed here or when their address is reused, so GL memory is held until one of
// the two happens.
void GpuResources::FreeUnused() {
    for (auto found = meshes.begin(); found != meshes.end();) {
        if (!found->second.owner.expired()) {
            ++found;
            continue;
        }
        Release(found->second);
        found = meshes.erase(found);
    }
    for (auto found = textures.begin(); found != textures.end();) {
        if (!found->second.owner.expired()) {
            ++found;
            continue;
        }
        Release(found->second);
        found = textures.erase(found);
    }
}

}  // namespace engine::gpu
