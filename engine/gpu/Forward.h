/*
 * Names the GPU backend's types without defining them, so headers can hold pointers and references
 * to them cheaply.
 */
#pragma once

namespace engine::gpu {

class CanvasRenderer;
class DesktopWindow;
class FontAtlas;
class GlContext;
class GpuResources;
class HeadCameraCapture;
class OutlinePass;
class PassthroughUnderlay;
class VignettePass;
class RenderTarget;
class SceneRenderer;
class ShaderProgram;
struct CameraView;

}  // namespace engine::gpu
