#pragma once

// Unit lines from the origin: red along +x, green along +y, blue along −z.
void drawAxisTriad();
