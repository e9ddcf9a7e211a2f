/*
 * General format with precision 6 turns 1234567 into 1.23457e+06 and 0.5 into 0.5.
 */
#include "NumberText.h"

#include <charconv>

std::string numberText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}
