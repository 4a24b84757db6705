#pragma once

#include "engine/core/Result.h"

#include <string>

namespace engine::render {

// Which view a picture shows: the head camera's own, one eye's, or both eyes side by side (the
// left eye in the left half).
enum class CaptureView { Head, LeftEye, RightEye, BothEyes };

// What draws the world into a picture file: the GPU backend, set by the app (SetCurrent) and
// started only when the first picture is asked for, so runs that never ask pay nothing.
class ViewCapture {
public:
    virtual ~ViewCapture() = default;

    // The current backend, or none in a process that cannot draw.
    static ViewCapture* Current();
    // Stays owned by the caller and must outlive its use; none clears it.
    static void SetCurrent(ViewCapture* capture);

    // Writes a PNG of `width` x `height` pixels of what the main camera sees to `path`; the file
    // appears only when it is whole. Fails when no camera is live, the size is out of range, the
    // GPU cannot start or the file cannot be written.
    virtual Status WriteScreenshot(const std::string& path, int width, int height,
                                   CaptureView view) = 0;
};

}  // namespace engine::render
