#pragma once

#include "FontManager.h"

#include <cstdint>

class ContextBinding;

// Owns the frame clock and the font manager, and drives the context the binding gives:
// set-up once, then a cleared frame per paint and a swap at its end.
class RendererOGL {
public:
    static constexpr const char* MainFont = "Main";
    static constexpr const char* MainFace = "Square721 BT";
    static constexpr int MainHeight = 12;   // pixels at a device pixel ratio of 1

    RendererOGL() = default;
    RendererOGL(const RendererOGL&) = delete;
    RendererOGL& operator=(const RendererOGL&) = delete;
    // Touches no GL: the binding may already be gone. Call release first to free GL objects.
    virtual ~RendererOGL() = default;

    ContextBinding* binding = nullptr;   // not owned; must outlive its use here
    bool ready = false;
    FontManager fonts;
    int32_t width = 0;
    int32_t height = 0;
    int64_t counterNow = 0;
    int64_t counterLast = 0;
    int64_t counterFrequency = 0;        // ticks per second
    bool counterAvailable = false;
    uint32_t lastTick = 0;
    double frameTime = 0;
    double elapsedTime = 0;
    float clearColour[4] = {0, 0, 0, 0};

    // Pixel format (24 colour, 16 depth bits, double buffered), context, GL defaults and
    // the font "Main". Returns false, leaving ready false, when any step fails; may be
    // called again later. Once ready, further calls do nothing and return true.
    bool initialise(ContextBinding& binding, int32_t width, int32_t height);

    // Makes the context current, measures the frame time and clears. False (and nothing
    // done) when not ready or the context cannot be made current.
    bool beginFrame();
    void swap();

    // The font "Main" at its height times ratio (a screen's device pixel ratio), made again
    // when that changes; the context must be current.
    void setTextScale(double ratio);

    // Frees the font lists while the context still exists; afterwards not ready.
    void release();
};
