#pragma once

#include "ContextBinding.h"
#include "Image.h"

#include <memory>

// A headless context on Mesa's surfaceless EGL platform: needs no display server. Draws
// into a pbuffer of the asked size, or into a framebuffer object when the platform offers
// no pbuffers. Used by the tests and by the command line to render frames to files.
class EglContextBinding : public ContextBinding {
public:
    EglContextBinding();
    // With forceFramebufferObject, draws into a framebuffer object even where pbuffers exist.
    explicit EglContextBinding(bool forceFramebufferObject);
    ~EglContextBinding() override;
    EglContextBinding(const EglContextBinding&) = delete;
    EglContextBinding& operator=(const EglContextBinding&) = delete;

    bool choosePixelFormat(const PixelFormat& format) override;
    bool create(int width, int height) override;
    bool makeCurrent() override;
    void swap() override;
    int width() const override;
    int height() const override;
    std::string error() const override;

    // The pixels drawn so far in this frame (read before swap), top row first. Empty when
    // there is no context.
    Image readPixels();

    // True when drawing goes to a framebuffer object rather than a pbuffer.
    bool usesFramebufferObject() const;

private:
    struct State;
    std::unique_ptr<State> state;
};
