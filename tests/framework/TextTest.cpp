/*
 * Checks the text helpers against fixed cases: splitting into fields by a separator of any length,
 * 1-based search, reading a leading number, integer-to-text conversion and formatting with a mask.
 * Each expectation pins a boundary case, so a change to these helpers that alters their handling
 * of empty, out-of-range or overflowing input shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/framework/Text.h"

// One split case: count is the number of fields in text, and nth is the field numbered field,
// counted from 1.
struct FieldCase {
    const char* text;
    const char* separator;
    int count;
    int field;
    const char* nth;
};

class Fields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Fields, CountAndNth) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(CountFields(c.text, c.separator), c.count);
    EXPECT_EQ(NthField(c.text, c.separator, c.field), c.nth);
}

// Empty text has no fields. A trailing separator adds an empty last field, so "Finder<|>Mail<|>"
// has 3 fields and the third is "". Field 0, or a number past the count, gives "".
INSTANTIATE_TEST_SUITE_P(Text, Fields,
                         ::testing::Values(FieldCase{"Finder,Mail,Safari", ",", 3, 2, "Mail"},
                                           FieldCase{"Finder<|>Mail<|>", "<|>", 3, 3, ""},
                                           FieldCase{"Finder<|>Mail<|>", "<|>", 3, 1, "Finder"},
                                           FieldCase{"", ",", 0, 1, ""},
                                           FieldCase{"one", ",", 1, 1, "one"},
                                           FieldCase{"a,b", ",", 2, 3, ""},
                                           FieldCase{"a,b", ",", 2, 0, ""}));

TEST(Text, InStrCountsFromOneAndAnswersZeroWhenAbsent) {
    // The match starts at character 10 of "Finder<|>Mail<|>", since 6 letters and a 3-character
    // separator come before it.
    EXPECT_EQ(InStr("Finder<|>Mail<|>", "Mail<|>"), 10);
    EXPECT_EQ(InStr("Finder", "Finder"), 1);
    EXPECT_EQ(InStr("Finder", "finder"), 0) << "case counts";
    // An empty search string is reported as absent, not as found at 1.
    EXPECT_EQ(InStr("Finder", ""), 0);
    EXPECT_EQ(InStr("", "x"), 0);
}

TEST(Text, ValReadsTheLeadingNumber) {
    EXPECT_DOUBLE_EQ(Val("12"), 12);
    // Leading spaces are skipped, and reading stops at the first character that can't extend the
    // number.
    EXPECT_DOUBLE_EQ(Val("  -3.5 hours"), -3.5);
    EXPECT_DOUBLE_EQ(Val("2e3"), 2000);
    // An "e" with no digits after it is not part of the number.
    EXPECT_DOUBLE_EQ(Val("7e"), 7);
    EXPECT_DOUBLE_EQ(Val(".5"), 0.5);
    EXPECT_DOUBLE_EQ(Val("abc"), 0);
    EXPECT_DOUBLE_EQ(Val(""), 0);
    EXPECT_DOUBLE_EQ(Val("-"), 0);
    // Beyond the range of a double: the nearest double.
    EXPECT_EQ(Val("1e400"), HUGE_VAL);
    EXPECT_EQ(Val("-" + std::string(400, '9') + " apples"), -HUGE_VAL);
    // 0.001e312 is 1e309, above the largest double, so it overflows. 1000e-400 is 1e-397, below
    // the smallest positive double, so it reads as 0.
    EXPECT_EQ(Val("0.001e312"), HUGE_VAL);
    EXPECT_EQ(Val("1000e-400"), 0);
}

TEST(Text, StrAndHex) {
    EXPECT_EQ(Str(10608), "10608");
    EXPECT_EQ(Str(-1), "-1");
    EXPECT_EQ(Hex(0x1068), "1068");
    EXPECT_EQ(Hex(0), "0");
    // A negative number shows its 32-bit two's-complement form, in capitals and without leading
    // zeros.
    EXPECT_EQ(Hex(-1), "FFFFFFFF");
    EXPECT_EQ(Hex(0x0A0B), "A0B");
}

struct FormatCase {
    double value;
    const char* mask;
    const char* text;
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, MaskShapesTheNumber) {
    EXPECT_EQ(Format(GetParam().value, GetParam().mask), GetParam().text);
}

// Rounding to the mask's two places can carry, as 59.996 becomes 60.00. Whole digits beyond the
// three # marks are kept. A value that rounds to zero loses its minus sign, and a single 0 is
// always shown before the point.
INSTANTIATE_TEST_SUITE_P(Text, Formats,
                         ::testing::Values(FormatCase{0.5, "###.00", "0.50"}, FormatCase{15.0, "###.00", "15.00"},
                                           FormatCase{59.996, "###.00", "60.00"}, FormatCase{1234.5, "###.00", "1234.50"},
                                           FormatCase{0, "###.00", "0.00"}, FormatCase{-0.001, "###.00", "0.00"},
                                           FormatCase{-2.25, "###.00", "-2.25"}, FormatCase{2.6, "###", "3"}));
