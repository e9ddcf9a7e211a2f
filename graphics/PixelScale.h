#pragma once

// Line widths and point sizes are given as pixels at a pixel ratio of 1: on a screen at
// twice the scale they are drawn twice as wide, as the text is drawn twice as tall. The
// view sets the ratio at the start of every frame.
void setPixelRatio(double ratio);
double pixelRatio();

void setLineWidth(float width);
void setPointSize(float size);
