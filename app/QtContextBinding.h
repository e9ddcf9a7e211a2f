#pragma once

#include "ContextBinding.h"

class QOpenGLWindow;

// The renderer's context binding over a QOpenGLWindow. The window owns the context and
// shows each frame itself, so swap only flushes.
class QtContextBinding : public ContextBinding {
public:
    explicit QtContextBinding(QOpenGLWindow& window);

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

    QOpenGLWindow& window_;
    std::string error_;
};
