/*
 * Drives the GL context that a ContextBinding supplies, keeps a frame clock and owns the font
 * manager. initialise must succeed first: it picks the pixel format, creates the context, starts
 * the clock, sets GL defaults and makes the font "Main"; until then beginFrame, swap, setTextScale
 * and release do nothing useful. Each beginFrame advances the clock and clears, and swap ends the
 * frame. release frees the fonts while the context can still be made current.
 */
#include "RendererOGL.h"

#include "ContextBinding.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

int64_t counterReading()
{
    return Clock::now().time_since_epoch().count();
}

void setGlDefaults()
{
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LINE_STIPPLE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glEnable(GL_NORMALIZE);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace

bool RendererOGL::initialise(ContextBinding& contextBinding, int32_t w, int32_t h)
{
    if (ready) return true;
    binding = &contextBinding;
    width = w;
    height = h;
    if (!binding->choosePixelFormat(ContextBinding::PixelFormat{24, 16, true})) return false;
    if (!binding->create(width, height)) return false;
    if (!binding->makeCurrent()) {
        ready = false;
        return false;
    }

    // Ticks per second of the steady clock; a nanosecond period gives 1,000,000,000.
    counterFrequency = static_cast<int64_t>(Clock::period::den / Clock::period::num);
    counterAvailable = true;
    counterLast = counterReading();
    frameTime = 0;

    setGlDefaults();
    fonts.deviceContext = binding;
    fonts.createFont(MainFont, MainFace, MainHeight, 7, false, false);
    ready = true;
    return true;
}

bool RendererOGL::beginFrame()
{
    if (!ready || !binding->makeCurrent()) return false;

    counterNow = counterReading();
    // Seconds since the last frame, e.g. 16,666,667 ticks at 1e9 per second is about 0.0167.
    frameTime = static_cast<double>(counterNow - counterLast) / static_cast<double>(counterFrequency);
    counterLast = counterNow;
    elapsedTime += frameTime;

    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    // Wireframe unless a drawing routine asks for more.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    return true;
}

void RendererOGL::swap()
{
    if (ready) binding->swap();
}

void RendererOGL::release()
{
    // Font lists are freed only if the context can be made current; ready is cleared either way.
    if (ready && binding->makeCurrent()) fonts.releaseAll();
    ready = false;
}

void RendererOGL::setTextScale(double ratio)
{
    if (!ready) return;
    // A NaN, infinite, zero or negative ratio keeps the base height; ratio 1.5 gives lround(18) =
    // 18.
    const double wanted = std::isfinite(ratio) && ratio > 0 ? std::lround(MainHeight * ratio) : MainHeight;
    // The result is kept between 1 and 96 pixels.
    const int height = static_cast<int>(std::clamp(wanted, 1.0, 8.0 * MainHeight));
    auto found = fonts.fonts.find(MainFont);
    // A font already made at this height is kept, so repeated calls with one ratio cost nothing.
    if (found != fonts.fonts.end() && found->second.created && found->second.height == height) return;
    if (found != fonts.fonts.end()) {
        // The old font's GL objects are freed before its entry is erased, while the context is
        // current.
        found->second.release();
        fonts.fonts.erase(found);
    }
    fonts.createFont(MainFont, MainFace, height, 7, false, false);
}
