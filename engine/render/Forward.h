/*
 * Forward declarations that let headers name render types without including their definitions.
 */
#pragma once

namespace engine::render {

enum class AlphaMode;
struct Bounds;
class Material;
class Mesh;
class MeshFilter;
class MeshRenderer;
class Renderer;
class ViewCapture;
enum class CaptureView;
struct SubMesh;
enum class Topology;

}  // namespace engine::render
