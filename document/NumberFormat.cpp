#include "NumberFormat.h"

#include <charconv>

namespace {

// Enough for any double in either form ("-2.2250738585072014e-308" is 24 characters).
constexpr int BufferSize = 64;

}  // namespace

void appendGeneral6(std::string& out, double value)
{
    char buffer[BufferSize];
    auto result = std::to_chars(buffer, buffer + BufferSize, value, std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

std::string formatGeneral6(double value)
{
    std::string text;
    appendGeneral6(text, value);
    return text;
}

void appendShortest(std::string& out, double value)
{
    char buffer[BufferSize];
    auto result = std::to_chars(buffer, buffer + BufferSize, value);
    out.append(buffer, result.ptr);
}

std::string formatShortest(double value)
{
    std::string text;
    appendShortest(text, value);
    return text;
}
