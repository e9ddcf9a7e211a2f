#pragma once

#include <string>

// Locale-free number text for files and screens.

// How many digits a CSV file's numbers keep: six significant ones as "%g" writes them, the
// files' own form, or every digit a double holds, so that each reads back exactly.
enum class CsvDigits { Six, All };

// Six significant digits, fixed or exponent notation by the "%g" rule, as a standard
// stream writes a double by default: 2.5, 10, 1.5e+06, 1e-05, -0, inf, nan.
void appendGeneral6(std::string& out, double value);
// The same text written at `out`, which has room for MaxGeneral6Chars; returns its end.
inline constexpr int MaxGeneral6Chars = 32;
char* writeGeneral6(char* out, double value);
std::string formatGeneral6(double value);

// The shortest text that reads back as exactly the same double (sign of zero and of
// infinity included); used where a value must survive a write and a read unchanged.
void appendShortest(std::string& out, double value);
std::string formatShortest(double value);
// The same text written at `out`, which has room for MaxGeneral6Chars; returns its end.
char* writeShortest(char* out, double value);
// A CSV cell's number in the digits asked for, at `out` with room for MaxGeneral6Chars.
inline char* writeCsvNumber(char* out, double value, CsvDigits digits)
{
    return digits == CsvDigits::All ? writeShortest(out, value) : writeGeneral6(out, value);
}

// An amount as a person reads it: thousands separators and two decimals ("-1,234,567.50"),
// never exponent notation below 1e15; the general notation beyond that and for inf and nan.
std::string formatAmount(double amount);
