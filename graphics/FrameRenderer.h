#pragma once

#include "BrennicViewLogic.h"
#include "Image.h"
#include "ViewMode.h"

#include <memory>
#include <optional>
#include <string>

class CBrennicDoc;

// A view drawing without a window: a headless EGL context whose finished frames are kept
// as pictures. Used by the command line to write pictures and by the tests to look at
// what the view draws.
class FrameRenderer {
public:
    FrameRenderer();
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // Makes the context and sets the view up at width × height. Returns why it could not.
    std::optional<std::string> open(int width, int height);

    // Paints one frame of document through the view, at the size open was given.
    // Returns the finished picture, or nothing when no frame was finished (no document,
    // no context).
    std::optional<Image> render(const CBrennicDoc* document);

    // Frames finished so far.
    int framesSwapped() const;

    BrennicViewLogic view;

private:
    class CapturingBinding;
    std::unique_ptr<CapturingBinding> binding_;
    int width_ = 0;
    int height_ = 0;
};

// One frame of a view as it starts (camera, zoom and pan untouched) in mode, written to
// path as a PNG; fitGraph first fits the time graph to the picture. Returns one line
// saying why not.
std::optional<std::string> writeViewPicture(const CBrennicDoc& document, ViewMode mode,
                                            int width, int height, const std::string& path,
                                            bool fitGraph = false);
