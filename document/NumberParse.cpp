/*
 * Reads numbers from a character range without depending on the process locale. scanDouble and
 * scanInteger both skip blanks and handle the sign themselves. scanDouble then passes the unsigned
 * rest to from_chars, in hex form after a "0x", and turns text beyond the double range into
 * infinity or zero. scanInteger builds its value digit by digit and saturates instead of
 * overflowing. The NUL-terminated overloads and atofLike call the range forms with strlen as the
 * end.
 */
#include "NumberParse.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

const char* skipBlanks(const char* p, const char* end)
{
    while (p != end && isBlank(*p)) {
        ++p;
    }
    return p;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The text matched a number whose magnitude a double cannot hold: decide between
// overflow and underflow the way strtod does, by reading it at a wider precision.
double outOfRangeValue(const char* first, const char* last, std::chars_format format)
{
    // Where long double is wider than double, text such as 1e400 reads back finite here, and the
    // cast to double settles it. Where long double is no wider, this read fails in the same way
    // and the exponent's sign below decides.
    long double wide = 0;
    auto result = std::from_chars(first, last, wide, format);
    if (result.ec == std::errc()) {
        return static_cast<double>(wide);
    }
    // A "-" right after the exponent letter means the magnitude is too small rather than too
    // large: "1e-400" gives 0.0 and "1e400" gives infinity.
    for (const char* p = first; p != last; ++p) {
        if ((*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P') && p + 1 != last && p[1] == '-') {
            return 0.0;
        }
    }
    return std::numeric_limits<double>::infinity();
}

const char* scanUnsigned(const char* p, const char* end, double& magnitude)
{
    std::chars_format format = std::chars_format::general;
    const char* digits = p;
    // from_chars takes no "0x" prefix, so it is recognised here, and only the digits after it go
    // to from_chars in hex format.
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char* q = p + 2;
        // Like scanf, which has read the "0x" by the time it finds no hex digit: no number.
        if (q == end || !(isHexDigit(*q) || (*q == '.' && q + 1 != end && isHexDigit(q[1])))) {
            return nullptr;
        }
        format = std::chars_format::hex;
        digits = q;
    }
    // The general format also accepts "inf", "infinity" and "nan". A leading '.' or digit is
    // required, otherwise the result is invalid_argument.
    auto result = std::from_chars(digits, end, magnitude, format);
    if (result.ec == std::errc::invalid_argument) {
        return nullptr;
    }
    // On result_out_of_range, from_chars leaves magnitude unchanged but still sets ptr past the
    // matched text, so that text can be read again at a wider precision.
    if (result.ec == std::errc::result_out_of_range) {
        magnitude = outOfRangeValue(digits, result.ptr, format);
    }
    return result.ptr;
}

}  // namespace

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* scanDouble(const char* text, const char* end, double& value)
{
    const char* p = skipBlanks(text, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes neither a plus sign nor a second sign, so the sign is ours.
    if (p == end || *p == '+' || *p == '-') {
        return nullptr;
    }
    double magnitude = 0;
    const char* after = scanUnsigned(p, end, magnitude);
    if (after == nullptr) {
        return nullptr;
    }
    // The sign applies to every result, so "-0" gives -0.0 and "-inf" gives negative infinity.
    value = negative ? -magnitude : magnitude;
    return after;
}

const char* scanInteger(const char* text, const char* end, int64_t& value)
{
    const char* p = skipBlanks(text, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // A digit must follow the optional sign at once: "-x", "+-5" and a bare "+" all give nullptr.
    if (p == end || *p < '0' || *p > '9') {
        return nullptr;
    }
    constexpr int64_t high = std::numeric_limits<int64_t>::max();
    constexpr int64_t low = std::numeric_limits<int64_t>::min();
    int64_t result = 0;
    bool saturated = false;
    // Digits are still consumed after saturation, so the returned end lies past the whole digit
    // run.
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        int digit = *p - '0';
        if (saturated) {
            continue;
        }
        // Accumulate towards the sign so that the most negative value fits.
        if (negative) {
            // Example at the lower edge: result -922337203685477580 with digit 8 gives exactly
            // INT64_MIN, but with digit 9 it is below (low + 9) / 10 = -922337203685477579, so it
            // saturates.
            if (result < (low + digit) / 10) {
                saturated = true;
                result = low;
                continue;
            }
            result = result * 10 - digit;
        } else {
            if (result > (high - digit) / 10) {
                saturated = true;
                result = high;
                continue;
            }
            result = result * 10 + digit;
        }
    }
    value = result;
    return p;
}

bool scanDouble(const char* text, double& value)
{
    // A null pointer counts as "no number" rather than being passed to strlen.
    return text != nullptr && scanDouble(text, text + std::strlen(text), value) != nullptr;
}

bool scanInteger(const char* text, int64_t& value)
{
    return text != nullptr && scanInteger(text, text + std::strlen(text), value) != nullptr;
}

double atofLike(const char* text)
{
    // scanDouble leaves value untouched when there is no number, so this 0.0 is what such text
    // returns.
    double value = 0.0;
    scanDouble(text, value);
    return value;
}
