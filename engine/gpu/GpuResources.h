#pragma once

#include "engine/av/Forward.h"
#include "engine/render/Forward.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

namespace engine::gpu {

// A mesh as the GPU holds it: a vertex array over one buffer of attribute runs and an index
// buffer. Attributes the mesh lacks are left out (the shader knows which it has).
struct GpuMesh {
    unsigned vertexArray = 0;
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    bool hasNormals = false;
    bool hasUvs = false;
    bool hasColors = false;
};

// How a texture is sampled: a colour picture of the 3D scene (sRGB, repeating), data such as a
// normal map (linear, repeating), or a picture on a canvas (as stored, clamped at its edges).
enum class TextureUse { SceneColor, SceneData, Canvas };

// The GPU copies of meshes and textures, made on first use and kept while their owner lives:
// each entry watches its owner through a weak pointer, and FreeUnused drops the copies of the
// ones gone. A texture is uploaded again only when its revision changed (a new video frame).
class GpuResources {
public:
    GpuResources() = default;
    ~GpuResources();
    GpuResources(const GpuResources&) = delete;
    GpuResources& operator=(const GpuResources&) = delete;

    // None for a mesh without positions or with an index past its vertices.
    const GpuMesh* MeshFor(const std::shared_ptr<render::Mesh>& mesh);
    // 0 for an empty texture.
    unsigned TextureFor(const std::shared_ptr<av::Texture>& texture, TextureUse use);
    void FreeUnused();

    std::size_t MeshCount() const { return meshes.size(); }
    std::size_t TextureCount() const { return textures.size(); }
    // How many uploads of texture pixels there have been.
    std::uint64_t TextureUploads() const { return textureUploads; }

private:
    struct MeshEntry {
        std::weak_ptr<render::Mesh> owner;
        GpuMesh gpu;
        bool usable = false;
    };
    struct TextureEntry {
        std::weak_ptr<av::Texture> owner;
        unsigned name = 0;
        std::uint64_t revision = 0;
        int width = 0;
        int height = 0;
    };
    using TextureKey = std::pair<const av::Texture*, TextureUse>;

    static void Release(MeshEntry& entry);
    static void Release(TextureEntry& entry);
    void Upload(const render::Mesh& mesh, MeshEntry& entry);
    void Upload(const av::Texture& texture, TextureUse use, TextureEntry& entry);

    std::unordered_map<const render::Mesh*, MeshEntry> meshes;
    std::map<TextureKey, TextureEntry> textures;
    std::uint64_t textureUploads = 0;
};

}  // namespace engine::gpu
