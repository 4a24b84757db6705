#pragma once

namespace engine::gpu {

class GlContext;
class GpuResources;
class HeadCameraCapture;
class RenderTarget;
class SceneRenderer;
class ShaderProgram;
struct CameraView;
class CanvasRenderer;
class FontAtlas;

}  // namespace engine::gpu
