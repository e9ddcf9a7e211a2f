/*
 * Adapts a QOpenGLWindow to the renderer's ContextBinding. Each check that fails records its
 * reason in error_ and returns false. choosePixelFormat and create clear the reason when they
 * succeed.
 */
#include "QtContextBinding.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWindow>

QtContextBinding::QtContextBinding(QOpenGLWindow& window) : window_(window) {}

bool QtContextBinding::fail(std::string why)
{
    error_ = std::move(why);
    return false;
}

bool QtContextBinding::choosePixelFormat(const PixelFormat& format)
{
    const QSurfaceFormat actual = window_.format();
    // A negative size means the window reports none and passes. A 16-bit buffer against 24 bits
    // asked fails.
    if (actual.depthBufferSize() >= 0 && actual.depthBufferSize() < format.depthBits)
        return fail("the window offers a depth buffer of " + std::to_string(actual.depthBufferSize()) + " bits");
    error_.clear();
    return true;
}

// The size is ignored: the window itself sets the surface's size.
bool QtContextBinding::create(int, int)
{
    if (!window_.context() || !window_.isValid())
        return fail("the window has no OpenGL context");
    error_.clear();
    return true;
}

bool QtContextBinding::makeCurrent()
{
    if (!window_.isValid())
        return fail("the window has no OpenGL context");
    window_.makeCurrent();
    return true;
}

void QtContextBinding::swap()
{
    if (QOpenGLContext* context = window_.context())
        context->functions()->glFlush();
}

int QtContextBinding::width() const
{
    // In device pixels: an 800-pixel-wide window at ratio 1.5 gives 1200.
    return static_cast<int>(window_.width() * window_.devicePixelRatio());
}

int QtContextBinding::height() const
{
    return static_cast<int>(window_.height() * window_.devicePixelRatio());
}

std::string QtContextBinding::error() const
{
    return error_;
}
