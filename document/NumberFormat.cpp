#include "NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Enough for any double in either form ("-2.2250738585072014e-308" is 24 characters).
constexpr int BufferSize = 64;

// Ten to the powers -22..22, each the double nearest to it (the non-negative ones exact).
constexpr int MaxPower = 22;
constexpr double powersOfTen[2 * MaxPower + 1] = {
    1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
    1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
    1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
    1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};

// `magnitude` times ten to the `power`: two roundings, so within 2.3e-16 of the exact
// product relatively.
double scaled(double magnitude, int power)
{
    return magnitude * powersOfTen[power + MaxPower];
}

constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The `count` lowest decimal digits of `digits`, leading zeros included, two at a time.
char* writeDigits(char* p, uint32_t digits, int count)
{
    char* end = p + count;
    char* q = end;
    while (q - p >= 2) {
        q -= 2;
        std::memcpy(q, digitPairs + 2 * (digits % 100), 2);
        digits /= 100;
    }
    if (q != p) {
        *p = static_cast<char>('0' + digits % 10);
    }
    return end;
}

constexpr uint32_t powersOfTenInt[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Six significant digits of a finite nonzero magnitude, rounded, with the decimal exponent
// of the first; false where the rounding could be in doubt (a product within a tiny margin
// of a half, which also catches exact ties) or the magnitude lies outside the powers of
// ten a double holds exactly. Those go the general way.
bool sixDigits(double magnitude, uint32_t& digits, int& exponent)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    // The magnitude lies in [2^b, 2^(b+1)); b times log10(2), rounded down, is its decimal
    // exponent or one less, and the scaled value shows which. Subnormals give a b too low,
    // and a power out of range.
    const int binary = static_cast<int>(bits >> 52) - 1023;
    int estimate = (binary * 78913) >> 18;
    double product = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int power = 5 - estimate;
        if (power < -MaxPower || power > MaxPower) {
            return false;
        }
        product = scaled(magnitude, power);
        if (product < 1e6) {
            break;
        }
        ++estimate;
    }
    if (product < 1e5 || product >= 1e6) {
        return false;
    }
    const auto whole = static_cast<uint32_t>(product);
    const double fraction = product - whole;
    // Below 1e6 the product is within 2.3e-10 of the exact one.
    constexpr double Margin = 1e-8;
    if (std::fabs(fraction - 0.5) < Margin) {
        return false;
    }
    digits = whole + (fraction > 0.5 ? 1 : 0);
    exponent = estimate;
    if (digits == 1000000) {
        digits = 100000;
        ++exponent;
    }
    return true;
}

// The "%g" layout of six digits d1..d6 (trailing zeros dropped) and exponent X: fixed
// notation for -4 <= X < 6, else d1.d2..e+XX with at least two exponent digits.
char* layOut(char* p, uint32_t digits, int exponent)
{
    int count = 6;
    while (digits % 10 == 0) {
        digits /= 10;
        --count;
    }
    if (exponent >= -4 && exponent < 6) {
        if (exponent < 0) {
            *p++ = '0';
            *p++ = '.';
            for (int k = -1; k > exponent; --k) {
                *p++ = '0';
            }
            return writeDigits(p, digits, count);
        }
        const int whole = exponent + 1;
        if (count <= whole) {
            p = writeDigits(p, digits, count);
            for (int k = count; k < whole; ++k) {
                *p++ = '0';
            }
            return p;
        }
        const uint32_t split = powersOfTenInt[count - whole];
        p = writeDigits(p, digits / split, whole);
        *p++ = '.';
        return writeDigits(p, digits % split, count - whole);
    }
    char* start = p;
    p = writeDigits(p + 1, digits, count);
    start[0] = start[1];
    if (count > 1) {
        start[1] = '.';
    } else {
        p = start + 1;
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int e = exponent < 0 ? -exponent : exponent;
    return writeDigits(p, static_cast<uint32_t>(e), e >= 100 ? 3 : 2);
}

}  // namespace

char* writeGeneral6(char* out, double value)
{
    if (!std::isfinite(value)) {
        return std::to_chars(out, out + MaxGeneral6Chars, value, std::chars_format::general, 6).ptr;
    }
    if (std::signbit(value)) {
        *out++ = '-';
    }
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0) {
        *out++ = '0';
        return out;
    }
    uint32_t digits = 0;
    int exponent = 0;
    if (sixDigits(magnitude, digits, exponent)) {
        return layOut(out, digits, exponent);
    }
    return std::to_chars(out, out + (MaxGeneral6Chars - 1), magnitude, std::chars_format::general, 6).ptr;
}

void appendGeneral6(std::string& out, double value)
{
    char buffer[BufferSize];
    out.append(buffer, writeGeneral6(buffer, value));
}

std::string formatGeneral6(double value)
{
    std::string text;
    appendGeneral6(text, value);
    return text;
}

char* writeShortest(char* out, double value)
{
    static_assert(MaxGeneral6Chars >= 24, "the longest shortest form of a double");
    return std::to_chars(out, out + MaxGeneral6Chars, value).ptr;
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

std::string formatAmount(double amount)
{
    if (!std::isfinite(amount) || std::fabs(amount) >= 1e15) return formatGeneral6(amount);
    char digits[40];
    const auto end = std::to_chars(digits, digits + sizeof digits, std::fabs(amount), std::chars_format::fixed, 2);
    const std::string_view plain(digits, static_cast<std::size_t>(end.ptr - digits));
    const std::size_t point = plain.find('.');
    std::string text = amount < 0 && plain != "0.00" ? "-" : "";
    for (std::size_t i = 0; i < point; ++i) {
        if (i > 0 && (point - i) % 3 == 0) text += ',';
        text += plain[i];
    }
    text += plain.substr(point);
    return text;
}
