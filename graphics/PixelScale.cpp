#include "PixelScale.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Drawing happens on one thread, one frame at a time, like the GL state it scales.
double currentRatio = 1.0;

}  // namespace

void setPixelRatio(double ratio) { currentRatio = std::isfinite(ratio) && ratio > 0 ? ratio : 1.0; }

double pixelRatio() { return currentRatio; }

void setLineWidth(float width) { glLineWidth(static_cast<float>(width * currentRatio)); }

void setPointSize(float size) { glPointSize(static_cast<float>(size * currentRatio)); }
