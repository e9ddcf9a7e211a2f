/*
 * Draws a view with no window. CapturingBinding passes every call to the EGL binding, but on swap
 * it first copies the frame and counts it. open checks the size and sets the view up with that
 * binding. render compares the swap count before and after one draw to tell whether a frame was
 * finished, then returns the copy. writeViewPicture runs open, optional graph fitting, render and
 * PNG writing in turn, and stops at the first failure with a one-line reason.
 */
#include "FrameRenderer.h"

#include "EglContextBinding.h"
#include "PngWriter.h"
#include "TimeGraph.h"
#include "CBrennicDoc.h"

// The finished frame must be read before the swap, which leaves the back buffer undefined.
class FrameRenderer::CapturingBinding : public ContextBinding {
public:
    bool choosePixelFormat(const PixelFormat& format) override { return egl.choosePixelFormat(format); }
    bool create(int width, int height) override { return egl.create(width, height); }
    bool makeCurrent() override { return egl.makeCurrent(); }
    void swap() override
    {
        // Each swap replaces lastFrame, so when one draw swaps more than once, only the last frame
        // is kept.
        lastFrame = egl.readPixels();
        ++swaps;
        egl.swap();
    }
    int width() const override { return egl.width(); }
    int height() const override { return egl.height(); }
    std::string error() const override { return egl.error(); }

    EglContextBinding egl;
    Image lastFrame;
    int swaps = 0;
};

FrameRenderer::FrameRenderer() : binding_(std::make_unique<CapturingBinding>()) {}

FrameRenderer::~FrameRenderer()
{
    // The font lists live in the context, which goes with the binding.
    if (view.renderer.ready && binding_->makeCurrent()) view.renderer.release();
}

std::optional<std::string> FrameRenderer::open(int width, int height)
{
    // Sizes of zero or below are refused before any context is made: 0 by 480 gives "picture size
    // 0x480 must be positive".
    if (width <= 0 || height <= 0)
        return "picture size " + std::to_string(width) + "x" + std::to_string(height) +
               " must be positive";
    width_ = width;
    height_ = height;
    if (view.initialise(*binding_, width, height)) return std::nullopt;
    // When the binding gives no reason, the general message is returned without a colon.
    const std::string why = binding_->error();
    return "cannot make a headless OpenGL context" + (why.empty() ? "" : ": " + why);
}

std::optional<Image> FrameRenderer::render(const CBrennicDoc* document)
{
    const int before = binding_->swaps;
    view.draw(document, width_, height_, width_, height_);
    // A draw that swapped nothing, such as one with no document, leaves the count at before; the
    // empty check covers a swap whose read found no context.
    if (binding_->swaps == before || binding_->lastFrame.empty()) return std::nullopt;
    return binding_->lastFrame;
}

int FrameRenderer::framesSwapped() const { return binding_->swaps; }

std::optional<std::string> writeViewPicture(const CBrennicDoc& document, ViewMode mode,
                                            int width, int height, const std::string& path,
                                            bool fitGraph)
{
    FrameRenderer frames;
    if (auto problem = frames.open(width, height)) return problem;
    frames.view.viewMode = mode;
    if (fitGraph) fitTimeGraph(frames.view, document.DataYears, width, height);
    const std::optional<Image> picture = frames.render(&document);
    if (!picture) return "cannot draw the picture for " + path + ": no frame was finished";
    // writePng's messages already name the file.
    if (auto problem = writePng(path, *picture)) return problem;
    return std::nullopt;
}
