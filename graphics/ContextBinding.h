#pragma once

#include <string>

// What the renderer needs from the window system: one OpenGL 1.x (compatibility) context
// and the surface it draws into. The desktop shell implements it over its toolkit's
// widget; EglContextBinding implements it headless.
//
// Order of use: choosePixelFormat, create, then makeCurrent at the start of every frame
// and swap at its end. Any step may fail; it then returns false and says why in error().
// Destroying the binding destroys the context with every GL object in it.
class ContextBinding {
public:
    struct PixelFormat {
        int colourBits = 24;    // 8 each of red, green and blue; no alpha asked for
        int depthBits = 16;
        bool doubleBuffered = true;
    };

    virtual ~ContextBinding() = default;

    virtual bool choosePixelFormat(const PixelFormat& format) = 0;
    // Makes the context and a drawing surface of width × height pixels.
    virtual bool create(int width, int height) = 0;
    virtual bool makeCurrent() = 0;
    // Shows the finished frame.
    virtual void swap() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Why the last failing step failed; empty when nothing has failed.
    virtual std::string error() const = 0;
};
