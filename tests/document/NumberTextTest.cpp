/*
 * Tests the number text helpers against the C library: formatGeneral6 and writeGeneral6 must match
 * snprintf's "%g" byte for byte, and formatShortest must read back to identical bits. formatAmount
 * must give fixed grouped strings, and scanDouble, atofLike and scanInteger must agree with sscanf
 * and atof. Inputs combine hand-picked edge cases with seeded generators, so every run checks the
 * same numbers.
 */
#include "NumberFormat.h"
#include "NumberParse.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// "%g" gives six significant digits, drops trailing zeros and switches to exponent form when the
// exponent is below -4 or at least 6; 64 bytes holds its longest output, such as -1.79769e+308.
std::string printfG(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Covers both zeros, NaN of both signs, both infinities, the smallest subnormal and the extremes
// of the double range.
std::vector<double> awkwardValues()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0, -0.0, 1, -1, 10, 2.5, 1.5e6, 1e-5, 1e-4, 0.0001234567,
                                  999999, 999999.5, 9999995, 123456.5, 1234567, 0.1, 1.0 / 3,
                                  2.0 / 3, 1e100, -1e-300, 5e-324, std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(), inf, -inf,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN(), 0.5, 0.05, 100000, 1e15};
    // Values around each rounding boundary of six digits and each change of notation.
    for (int exponent = -8; exponent <= 8; ++exponent) {
        double base = std::pow(10.0, exponent);
        // Scales just under 1 and 10 sit where rounding to six digits may carry into a new leading
        // digit: 1e5 times 9.999995 lies near 999999.5, where "%g" moves between 999999 and 1e+06.
        for (double scale : {0.9999995, 0.99999949, 0.9999994999, 1.0, 1.0000005, 9.999995, 9.9999949}) {
            values.push_back(base * scale);
            values.push_back(-base * scale);
        }
    }
    // A fixed seed makes the 20000 random values the same on every run: mantissas in [-10, 10)
    // times powers from 10^-30 to 10^30.
    std::mt19937_64 random(20261208);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int k = 0; k < 20000; ++k) {
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    }
    return values;
}

TEST(NumberFormat, generalFormatMatchesPrintfG)
{
    for (double value : awkwardValues()) {
        EXPECT_EQ(formatGeneral6(value), printfG(value)) << "for bits of " << value;
    }
}

// Where six-digit rounding can go either way, and where the formatting may take a shorter
// road or must not: exact ties and their neighbours at every decimal exponent a double
// holds, both ends of the range of exactly held powers of ten, subnormals and arbitrary
// bit patterns.
std::vector<double> roundingEdges()
{
    std::vector<double> values = {999999.5, 999999.49999999994, 9.999995e-5, 9.9999949999e-5, 0.99999950000000001,
                                  123456.5, 123457.5, 1.234565, 1e-17, 1e-18, 9.9999999e26, 1e27, 1e28,
                                  4.9406564584124654e-324, 2.2250738585072009e-308, 1e-310};
    std::mt19937_64 random(77);
    // 100000 + random() % 900000 is a six-digit integer; adding 0.5 and scaling by 10^(exponent-5)
    // gives, for 123456 at exponent 0, 1.234565, exactly between 1.23456 and 1.23457 in decimal.
    for (int exponent = -330; exponent <= 310; ++exponent) {
        for (int k = 0; k < 40; ++k) {
            // m.5 at the sixth digit, in the double nearest to it and the doubles either side.
            double tie = (static_cast<double>(100000 + random() % 900000) + 0.5) * std::pow(10.0, exponent - 5);
            for (double value : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, HUGE_VAL)}) {
                values.push_back(value);
                values.push_back(-value);
            }
        }
        double power = std::pow(10.0, exponent);
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(power * 0.9999995);
    }
    // Random bit patterns reach NaN payloads, subnormals and exponents that the decimal
    // constructions above do not produce.
    for (int k = 0; k < 200000; ++k) {
        uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    return values;
}

TEST(NumberFormat, generalFormatMatchesPrintfGAtEveryRoundingEdge)
{
    // writeGeneral6 returns the count of characters it wrote, which must fit in MaxGeneral6Chars;
    // ASSERT stops at the first mismatch so hundreds of thousands of inputs cannot flood the log.
    char buffer[MaxGeneral6Chars];
    for (double value : roundingEdges()) {
        const std::string expected = printfG(value);
        ASSERT_EQ(formatGeneral6(value), expected) << "for bits of " << value;
        ASSERT_EQ(std::string(buffer, writeGeneral6(buffer, value)), expected);
    }
}

TEST(NumberFormat, generalFormatWritesTheDocumentedExamples)
{
    EXPECT_EQ(formatGeneral6(2.5), "2.5");
    EXPECT_EQ(formatGeneral6(10), "10");
    EXPECT_EQ(formatGeneral6(1.5e6), "1.5e+06");
    EXPECT_EQ(formatGeneral6(1e-5), "1e-05");
    EXPECT_EQ(formatGeneral6(-0.0), "-0");
}

TEST(NumberFormat, shortestFormReadsBackToTheSameBits)
{
    for (double value : awkwardValues()) {
        std::string text = formatShortest(value);
        // back starts at 12345 so that a scan which reports success without storing a value is
        // caught; a NaN is checked only for being NaN and for its sign, and every other value bit
        // for bit, which tells -0 from 0.
        double back = 12345;
        ASSERT_TRUE(scanDouble(text.c_str(), back)) << text;
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(back)) << text;
            EXPECT_EQ(std::signbit(value), std::signbit(back)) << text;
        } else {
            EXPECT_EQ(std::memcmp(&value, &back, sizeof value), 0) << text;
        }
    }
}

// The reference is the C library itself, which runs in the "C" locale in tests.
TEST(NumberFormat, amountsGroupThousandsWithTwoDecimalsUpToTheirLimit)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Amounts print with two decimals and comma groups. -0.001 rounds to 0.00 without a minus, and
    // 0.125, an exact tie, goes down to 0.12. From 1e15 on the form switches to exponent notation
    // as "%g" writes it.
    const std::pair<double, const char*> cases[] = {
        {0, "0.00"},           {-0.0, "0.00"},          {-0.001, "0.00"},     {999.999, "1,000.00"},
        {100, "100.00"},       {1000, "1,000.00"},      {-1000, "-1,000.00"}, {123456, "123,456.00"},
        {1189034.567, "1,189,034.57"}, {-12345678.9, "-12,345,678.90"},   {0.125, "0.12"},
        {1e15, "1e+15"}, {1e20, "1e+20"}, {-inf, "-inf"}, {inf, "inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(formatAmount(value), text) << value;
    // Just below the limit the fixed form still holds every digit a double has there.
    EXPECT_EQ(formatAmount(999999999999999.0), "999,999,999,999,999.00");
}

TEST(NumberParse, scanDoubleAgreesWithPercentLf)
{
    const char* texts[] = {"1", "  2.5", "\t-3e2xyz", "+4.", ".5", "-.5e-1", "1e", "1e+", "0x1p4", "0X.8",
                           "0x", "0xg", "inf", "-Infinity", "nan", "NAN(abc)", "1,5", "1.5.6", "  +0",
                           "-0", "1e400", "-1e400", "1e-400", "123456789012345678901234567890",
                           "0.000000000000000000000000000001e-300", "\n\v\f\r 7"};
    // For each text, success must match sscanf returning 1, and the value and its sign must match
    // whenever the value is not NaN; atofLike must equal atof. The cases include hex floats,
    // spellings of inf and nan, overflow and underflow.
    for (const char* text : texts) {
        double expected = -99;
        double actual = -99;
        int converted = std::sscanf(text, "%lf", &expected);
        bool found = scanDouble(text, actual);
        EXPECT_EQ(found, converted == 1) << text;
        if (converted == 1 && !std::isnan(expected)) {
            EXPECT_EQ(actual, expected) << text;
            EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << text;
        }
        double byAtof = std::atof(text);
        if (!std::isnan(byAtof)) {
            EXPECT_EQ(atofLike(text), byAtof) << text;
        }
    }
}

TEST(NumberParse, textWithoutANumberLeavesTheValueAlone)
{
    // On failure both scanners leave their output untouched, which the preset 42 shows, while
    // atofLike returns 0.
    for (const char* text : {"", "   ", "abc", "-", "+", "--1", "+-1", ".", "e5", "x1"}) {
        double value = 42;
        EXPECT_FALSE(scanDouble(text, value)) << text;
        EXPECT_EQ(value, 42) << text;
        EXPECT_EQ(atofLike(text), 0.0) << text;
        int64_t integer = 42;
        EXPECT_FALSE(scanInteger(text, integer)) << text;
        EXPECT_EQ(integer, 42) << text;
    }
}

TEST(NumberParse, scanIntegerTakesDecimalDigitsLikePercentD)
{
    // Only decimal digits are taken, as with "%d": "0x1F" reads 0 and "3.9" reads 3. Out-of-range
    // text saturates to the int64_t limits instead of failing.
    const char* texts[] = {"12", "  -7", "+3", "0x1F", "12abc", "3.9", "-0", "  2147483647"};
    for (const char* text : texts) {
        int expected = -99;
        int64_t actual = -99;
        ASSERT_EQ(std::sscanf(text, "%d", &expected), 1) << text;
        ASSERT_TRUE(scanInteger(text, actual)) << text;
        EXPECT_EQ(actual, expected) << text;
    }
    int64_t huge = 0;
    ASSERT_TRUE(scanInteger("99999999999999999999999", huge));
    EXPECT_EQ(huge, std::numeric_limits<int64_t>::max());
    ASSERT_TRUE(scanInteger("-99999999999999999999999", huge));
    EXPECT_EQ(huge, std::numeric_limits<int64_t>::min());
}

}  // namespace
