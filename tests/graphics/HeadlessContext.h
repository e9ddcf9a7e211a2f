#pragma once

#include "EglContextBinding.h"
#include "RenderViewPort.h"
#include "RendererOGL.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

// A renderer on a headless EGL context with a viewport wired to it, as the view sets them
// up. Tests that need GL skip, saying why, when the machine can make no context.
class HeadlessContext : public ::testing::Test {
protected:
    static constexpr int Width = 320;
    static constexpr int Height = 240;

    std::unique_ptr<EglContextBinding> binding;
    std::unique_ptr<RendererOGL> renderer;
    RenderViewPort viewport;

    void SetUp() override
    {
        binding = std::make_unique<EglContextBinding>(useFramebufferObject());
        renderer = std::make_unique<RendererOGL>();
        if (!renderer->initialise(*binding, Width, Height))
            GTEST_SKIP() << "no headless OpenGL context: " << binding->error();
        viewport.info.fontManager = &renderer->fonts;
        viewport.info.width = Width;
        viewport.info.height = Height;
        viewport.info.aspect = static_cast<float>(Width) / static_cast<float>(Height);
    }

    void TearDown() override
    {
        if (renderer) renderer->release();
        renderer.reset();
        binding.reset();
    }

    virtual bool useFramebufferObject() const { return false; }

    // One frame up to the overlay, as the view draws it; the picture before the swap.
    Image drawFrame(bool withOverlay = true)
    {
        renderer->beginFrame();
        viewport.info.frameTime = renderer->frameTime;
        viewport.info.elapsedTime = renderer->elapsedTime;
        viewport.updateFrame();
        viewport.drawScene();
        if (withOverlay) viewport.drawOverlay();
        glFinish();
        return binding->readPixels();
    }
};
