#pragma once

#include <cstdint>
#include <string>

// The framework's text functions, with its conventions: fields and positions
// are counted from 1, case-sensitive comparison.
int CountFields(const std::string& text, const std::string& separator);
std::string NthField(const std::string& text, const std::string& separator, int field);
// Position of `find` in `text` from 1; 0 when absent (and for an empty `find`).
int InStr(const std::string& text, const std::string& find);
// `Val`: the leading decimal number of the text, 0 when there is none; one
// beyond the range of a double reads as the nearest: an infinity, or 0.
double Val(const std::string& text);
// A number stored in a 32-bit integer: the fraction dropped toward zero and
// the value held to the 32-bit range (NaN reads 0), so that no conversion is
// out of range whatever the number.
std::int32_t Int32Of(double value);
// `Str` of a whole number, "-" for negatives.
std::string Str(long long value);
// `Hex`: upper-case hexadecimal digits of the value's 32-bit pattern.
std::string Hex(std::int32_t value);
// `Format` with a mask such as "###.00": the whole part's digits (at least one),
// a point and as many decimals as the mask has zeros after the point, rounded.
std::string Format(double value, const std::string& mask);
