#pragma once

#include <string>

// A number as shown on screen: general notation, six significant digits, no trailing
// zeros, independent of the locale ("inf" and "nan" for the non-finite values).
std::string numberText(double value);
