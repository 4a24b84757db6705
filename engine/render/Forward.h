/*
 * Declares render types by name, so headers can point to them without including their definitions.
 */
#pragma once

namespace engine::render {

struct Bounds;
class Material;
class Mesh;
class MeshFilter;
class MeshRenderer;
class Renderer;
struct SubMesh;
enum class Topology;

}  // namespace engine::render
