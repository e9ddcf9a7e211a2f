#include "QtContextBinding.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

QtContextBinding::QtContextBinding(QOpenGLWidget& widget) : widget_(widget) {}

bool QtContextBinding::fail(std::string why)
{
    error_ = std::move(why);
    return false;
}

bool QtContextBinding::choosePixelFormat(const PixelFormat& format)
{
    const QSurfaceFormat actual = widget_.format();
    if (actual.depthBufferSize() >= 0 && actual.depthBufferSize() < format.depthBits)
        return fail("the window offers a depth buffer of " + std::to_string(actual.depthBufferSize()) + " bits");
    error_.clear();
    return true;
}

bool QtContextBinding::create(int, int)
{
    if (!widget_.context() || !widget_.isValid())
        return fail("the window has no OpenGL context");
    error_.clear();
    return true;
}

bool QtContextBinding::makeCurrent()
{
    if (!widget_.isValid())
        return fail("the window has no OpenGL context");
    widget_.makeCurrent();
    return true;
}

void QtContextBinding::swap()
{
    if (QOpenGLContext* context = widget_.context())
        context->functions()->glFlush();
}

int QtContextBinding::width() const
{
    return static_cast<int>(widget_.width() * widget_.devicePixelRatioF());
}

int QtContextBinding::height() const
{
    return static_cast<int>(widget_.height() * widget_.devicePixelRatioF());
}

std::string QtContextBinding::error() const
{
    return error_;
}
