#pragma once

#include <cstdint>

// The colour an entity or series is drawn in on the black view. Black, and colours so dark
// they vanish on black, are lifted to a visible grey of the same hue; every other colour is
// drawn as it is. Only drawing uses this: the model, its files and the CSV keep the colour.
struct ShownColour {
    uint8_t r = 0, g = 0, b = 0;
};

ShownColour shownColour(uint8_t r, uint8_t g, uint8_t b);
