#include "ShownColour.h"

#include <algorithm>

namespace {

// Below this brightest channel a line on black can hardly be told from the background.
constexpr int Darkest = 64;
// What the brightest channel of a lifted colour becomes; black becomes this grey.
constexpr int Lifted = 144;

}  // namespace

ShownColour shownColour(uint8_t r, uint8_t g, uint8_t b)
{
    const int brightest = std::max({r, g, b});
    if (brightest >= Darkest) return {r, g, b};
    if (brightest == 0) return {Lifted, Lifted, Lifted};
    auto lift = [&](int c) { return static_cast<uint8_t>(c * Lifted / brightest); };
    return {lift(r), lift(g), lift(b)};
}
