#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platformsim {

// The catalogue's 3D model files, written at start into the simulator's state folder: cubes of
// known sizes as GLB and as glTF text, one GLB of more than 50 MB (a cube with a large unused
// buffer), an animated model, a model of several materials, and one truncated GLB. The same bytes
// on every start.
class ModelFiles {
public:
    struct Entry {
        std::string fileId;     // "vistrium-cube-050"
        std::string extension;  // ".glb" or ".gltf"
        std::uint64_t size = 0;
    };

    static constexpr std::uint64_t LARGE_MODEL_BYTES = 52428800;

    // Writes every file into `folder` (created when missing); none with the reason on failure.
    static std::optional<ModelFiles> Generate(const std::filesystem::path& folder,
                                              std::string& error);

    const std::vector<Entry>& Entries() const { return entries; }
    const Entry* Find(const std::string& fileId) const;
    // The file of an entry named "<fileId><extension>"; none for any other name.
    std::optional<std::filesystem::path> PathOf(const std::string& fileName) const;

private:
    std::filesystem::path folder;
    std::vector<Entry> entries;
};

// A cube of side `side` metres centred on the origin, as GLB bytes, with `paddingBytes` more
// bytes of buffer that no accessor reads.
std::string MakeCubeGlb(float side, std::uint64_t paddingBytes = 0);
// The same cube as glTF text, its buffer as a data URI.
std::string MakeCubeGltfText(float side);
// A base with an arm, as GLB bytes, with three clips in this order: "Spin" (the arm turns a
// quarter round y, 1 s), "Lift" (the arm rises from 0.35 m to 0.6 m, 0.8 s) and "Grow" (the base
// swells from 0.8 to 1.3 and settles at 1.1 of its size, 1.2 s).
std::string MakeAnimatedGlb();
// A 0.5 m crate whose faces are three primitives of the materials "Red", "Green" and "Blue",
// with a small "Handle" child of two primitives ("Green", "Blue"), as GLB bytes.
std::string MakeMultiMaterialGlb();

}  // namespace platformsim
