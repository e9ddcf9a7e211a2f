#include "ReferenceGrid.h"

#include <cmath>

namespace {

constexpr float Red[4] = {0.5f, 0, 0, 0.5f};
constexpr float Green[4] = {0, 0.5f, 0, 0.5f};
constexpr float Blue[4] = {0, 0, 0.5f, 0.5f};

// How far the first line sits past lookAt so that lines fall on world multiples of step.
// fmod is exact, so a far-away lookAt cannot push the start outside [0, step].
double gridOffset(double lookAt, double step)
{
    double o = -std::fmod(lookAt, step);
    if (o < 0) o += step;
    return std::isfinite(o) ? o : 0.0;
}

void addLine(std::vector<GridLine>& lines, Vector3 from, Vector3 to, const float* colour)
{
    lines.push_back({from, to, {colour[0], colour[1], colour[2], colour[3]}});
}

// The positions o − a, o − a + b, … up to a.
template <typename Emit>
void forEachStep(double offset, double halfSize, double step, Emit emit)
{
    const double start = offset - halfSize;
    for (int i = 0;; ++i) {
        const double m = start + i * step;
        if (!(m <= halfSize)) break;
        emit(m);
    }
}

}  // namespace

std::vector<GridLine> referenceGridLines(const Vector3& lookAt, const Vector3& back,
                                         double a, double b, double s)
{
    std::vector<GridLine> lines;
    if (!(b > 0) || !std::isfinite(a) || !(a / b < 1e6)) return lines;
    const Vector3 o{gridOffset(lookAt.x, b), gridOffset(lookAt.y, b), gridOffset(lookAt.z, b)};
    // Each wall goes on the side facing away from the eye.
    const double xp = back.dot({-1, 0, 0}) > 0 ? s : -s;
    const double yp = back.dot({0, -1, 0}) > 0 ? s : -s;
    const double zp = back.dot({0, 0, -1}) > 0 ? s : -s;

    forEachStep(o.z, a, b, [&](double m) {
        addLine(lines, {xp, -a, m}, {xp, a, m}, Red);
        addLine(lines, {-a, yp, m}, {a, yp, m}, Green);
    });
    forEachStep(o.y, a, b, [&](double m) {
        addLine(lines, {xp, m, -a}, {xp, m, a}, Red);
        addLine(lines, {-a, m, zp}, {a, m, zp}, Blue);
    });
    forEachStep(o.x, a, b, [&](double m) {
        addLine(lines, {m, -a, zp}, {m, a, zp}, Blue);
        addLine(lines, {m, yp, -a}, {m, yp, a}, Green);
    });
    return lines;
}
