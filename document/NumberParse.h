#pragma once

#include <cstdint>

// Locale-free number scanning with the rules of the C conversions the model file was
// designed around, independent of the process locale (the desktop shell sets it from the
// environment, which may use a decimal comma).

// True for the blanks the C library skips: space, tab, newline, vertical tab, form feed,
// carriage return.
bool isBlank(char c);

// Like "%lf" (and strtod): leading blanks skipped, an optional sign, then a decimal or
// hexadecimal ("0x") number, "inf", "infinity" or "nan"; "0x" without a hex digit is no
// number, as with scanf. Characters after the number are left alone. Returns the end of
// the number, or nullptr when the text holds none (value is then untouched). A magnitude
// beyond the double range gives infinity, below it 0.
const char* scanDouble(const char* text, const char* end, double& value);

// Like "%d" and strtol: leading blanks skipped, an optional sign, decimal digits only.
// Returns the end of the number or nullptr when there is none (value untouched). Values
// beyond the 64-bit range saturate.
const char* scanInteger(const char* text, const char* end, int64_t& value);

// Convenience forms on NUL-terminated text: true when a number was found.
bool scanDouble(const char* text, double& value);
bool scanInteger(const char* text, int64_t& value);

// Like atof: the number at the start of the text, or 0 when there is none.
double atofLike(const char* text);
