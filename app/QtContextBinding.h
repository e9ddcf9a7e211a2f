#pragma once

#include "ContextBinding.h"

class QOpenGLWidget;

// The renderer's context binding over a QOpenGLWidget. The widget owns the context and
// its framebuffer and shows each frame itself, so swap only flushes.
class QtContextBinding : public ContextBinding {
public:
    explicit QtContextBinding(QOpenGLWidget& widget);

    // The format must be set on the widget before it is shown; this checks the result.
    bool choosePixelFormat(const PixelFormat& format) override;
    bool create(int width, int height) override;
    bool makeCurrent() override;
    void swap() override;
    int width() const override;
    int height() const override;
    std::string error() const override;

private:
    bool fail(std::string why);

    QOpenGLWidget& widget_;
    std::string error_;
};
