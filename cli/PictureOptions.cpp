/*
 * Reads a --size text such as "800x600" into the picture width and height, giving a message for
 * anything else.
 */
#include "PictureOptions.h"

#include <charconv>

namespace {

// A whole number from 1 to MaxPictureSide filling [first, last) exactly.
bool parseSide(const char* first, const char* last, int& side)
{
    if (first == last) return false;
    auto result = std::from_chars(first, last, side);
    // Requiring ptr == last refuses trailing text such as "800px"; "-5" parses but fails the
    // range.
    return result.ec == std::errc() && result.ptr == last && side >= 1 && side <= MaxPictureSide;
}

}  // namespace

std::optional<std::string> setPictureSize(PictureOptions& options, const std::string& text)
{
    // Only the first 'x' splits, so in "10x20x30" the height text "20x30" is refused; the options
    // change only when both sides parse.
    const std::size_t cross = text.find('x');
    const char* begin = text.data();
    const char* end = begin + text.size();
    int width = 0, height = 0;
    if (cross == std::string::npos || !parseSide(begin, begin + cross, width)
        || !parseSide(begin + cross + 1, end, height)) {
        return "--size needs WIDTHxHEIGHT with each side from 1 to " + std::to_string(MaxPictureSide)
               + ", not \"" + text + "\"";
    }
    options.width = width;
    options.height = height;
    return std::nullopt;
}
