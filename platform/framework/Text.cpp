/*
 * Text helpers on byte strings: field splitting, search, number parsing and formatting.
 * CountFields and NthField share splitFields. Val finds the numeric prefix by hand, passes it to
 * from_chars, and falls back to tooLarge when the result is out of range.
 */
#include "platform/framework/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <vector>

namespace {

// Each separator ends a field, so "a,,b" split at "," gives "a", "" and "b", and a trailing
// separator adds an empty last field. An empty separator yields the whole text as one field.
std::vector<std::string> splitFields(const std::string& text, const std::string& separator) {
    std::vector<std::string> fields;
    if (separator.empty()) {
        fields.push_back(text);
        return fields;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// For a decimal number without sign that lies beyond the range of a double:
// whether it is too large (rather than too small), that is whether its first
// significant digit stands in the units place or left of it, the exponent
// counted in.
bool tooLarge(const char* first, const char* last) {
    long long place = 0;  // of the first significant digit; 0 for the units
    bool significant = false;
    const char* p = first;
    // In the integer part, place counts the digits after the first significant one: "123" leaves
    // place 2.
    for (; p < last && isDigit(*p); ++p) {
        if (significant) ++place;
        significant = significant || *p != '0';
    }
    if (p < last && *p == '.') {
        long long zeros = 0;
        for (++p; p < last && isDigit(*p); ++p) {
            // In the fraction, place is minus the position of the first significant digit after
            // the point: "0.005" gives -3.
            if (!significant && *p != '0') {
                significant = true;
                place = -(zeros + 1);
            }
            zeros += !significant;
        }
    }
    long long exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const bool negative = ++p < last && *p == '-';
        if (p < last && (*p == '+' || *p == '-')) ++p;
        constexpr long long kFarBeyond = 1'000'000'000'000LL;  // an exponent past any text's length
        // The exponent is clamped so that long digit runs cannot overflow. "1e400" sums to 400 and
        // is too large; "1e-400" sums to -400 and is too small.
        for (; p < last && isDigit(*p); ++p) exponent = std::min(exponent * 10 + (*p - '0'), kFarBeyond);
        if (negative) exponent = -exponent;
    }
    return place + exponent >= 0;
}

}  // namespace

int CountFields(const std::string& text, const std::string& separator) {
    // Otherwise the count is the separators found plus one.
    if (text.empty()) return 0;
    return static_cast<int>(splitFields(text, separator).size());
}

std::string NthField(const std::string& text, const std::string& separator, int field) {
    if (field < 1 || text.empty()) return {};
    std::vector<std::string> fields = splitFields(text, separator);
    if (static_cast<std::size_t>(field) > fields.size()) return {};
    return fields[static_cast<std::size_t>(field) - 1];
}

int InStr(const std::string& text, const std::string& find) {
    if (find.empty()) return 0;
    std::size_t at = text.find(find);
    // The byte offset plus one, so positions count bytes.
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

double Val(const std::string& text) {
    // Only spaces and tabs are skipped; any other leading character ends the number at once.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    bool negative = false;
    // The sign is applied at the end, so from_chars sees only the unsigned number.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::size_t numberStart = i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) { ++i; ++digits; }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) { ++i; ++digits; }
    }
    // No digit on either side of the point, as in "-." or "abc", reads 0.
    if (digits == 0) return 0;
    // An exponent counts only when digits follow it.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // j probes past the e, and i moves only when a digit follows, so "3e" and "3e+" read 3.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    (void)start;
    double value = 0;
    const char* first = text.data() + numberStart;
    const char* last = text.data() + i;
    // Beyond the range of a double, the nearest double: infinity or zero.
    if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range)
        value = tooLarge(first, last) ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

std::int32_t Int32Of(double value) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(value)) return 0;
    // Both ends are clamped, infinities included. Inside the range, the cast drops the fraction
    // toward zero: 3.9 gives 3 and -3.9 gives -3.
    if (value <= static_cast<double>(kMin)) return kMin;
    if (value >= static_cast<double>(kMax)) return kMax;
    return static_cast<std::int32_t>(value);
}

std::string Str(long long value) { return std::to_string(value); }

std::string Hex(std::int32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    // The unsigned pattern makes -1 print as FFFFFFFF. The do-while writes at least one digit, so
    // 0 gives "0".
    auto bits = static_cast<std::uint32_t>(value);
    std::string out;
    do {
        out.insert(out.begin(), kDigits[bits & 0xF]);
        bits >>= 4;
    } while (bits != 0);
    return out;
}

std::string Format(double value, const std::string& mask) {
    int decimals = 0;
    std::size_t point = mask.find('.');
    if (point != std::string::npos) {
        // Only zeros right after the point count: "###.00" gives 2, "#.0#0" gives 1, and a mask
        // with no point gives 0. The '#' signs are not read.
        for (std::size_t i = point + 1; i < mask.size() && mask[i] == '0'; ++i) ++decimals;
    }
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    // -0.001 with mask "0.00" prints "-0.00" and loses its sign below.
    std::string out = buffer;
    // No "-0.00": a value that rounds to zero has no sign.
    if (!out.empty() && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}
