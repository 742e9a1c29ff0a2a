/*
 * Pins the texts that cell values turn into. Numbers are held to literal texts and to a slower
 * formatter built on printf, which takes fifteen significant digits and lays them out plainly or
 * with an exponent; fixed tables and then a seeded random sweep go through both. Further tables
 * cover date serials, the form used in comparing, the stored form that keeps every digit, and the
 * form shown to people. One value may therefore have several right texts, and a change to one form
 * should leave the tables of the others passing.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "engine/text_form.h"

using namespace soronea::engine;

namespace {

// The form as it was first made, through printf's "%.14e": the oracle a faster formatter
// must match byte for byte.
std::string printfNumberText(double number) {
    // Must come before the formatting: printf writes these as words such as "nan" or "inf" without
    // an exponent, so the search for 'e' below would find nothing.
    if (std::isnan(number) || std::isinf(number)) return "Error 2036";
    // Negative zero compares equal to 0 and leaves here too, so it never gets a minus sign.
    if (number == 0) return "0";
    char buf[64];
    // One digit before the point and fourteen after make fifteen significant digits. The rounding
    // happens here, so the exponent read below is already the rounded one: 9.99999999999999949
    // arrives as 1.00000000000000e+01 and ends as "10".
    std::snprintf(buf, sizeof buf, "%.14e", number);
    const std::string s(buf);
    const auto e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    std::string mantissa = s.substr(0, e);
    const bool negative = mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    // With the point dropped, the value is the first digit, a point and the remaining digits,
    // times ten to the exponent. Trailing zeros go, but one digit is kept.
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = negative ? "-" : "";
    // The bounds apply to the rounded exponent, so 999999999999999.9 becomes "1E+15" while 0.0001,
    // with exponent -4, is still written out.
    if (exponent < -4 || exponent >= 15) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        char ex[16];
        // At least two exponent digits, and more when needed: "1E-05" but "1E+100".
        std::snprintf(ex, sizeof ex, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + ex;
    }
    // For 0.0001 the exponent is -4 and the digits are "1", so three zeros go between the point
    // and the digit.
    if (exponent < 0) return out + "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    // No digit falls after the point. For 100 the digits are "1" and the exponent 2, so two zeros
    // are added back.
    if (int(digits.size()) <= exponent + 1) return out + digits + std::string(std::size_t(exponent + 1) - digits.size(), '0');
    // For 1234567.891 the exponent is 6, so the point goes after the seventh digit.
    return out + digits.substr(0, std::size_t(exponent + 1)) + "." + digits.substr(std::size_t(exponent + 1));
}

}  // namespace

TEST(TextForm, Numbers) {
    struct Case { double v; const char* text; } cases[] = {
        {1, "1"}, {1.5, "1.5"}, {-2.25, "-2.25"}, {0, "0"}, {0.3, "0.3"},
        {0.1 + 0.2, "0.3"}, {1e15, "1E+15"}, {123456789012345.0, "123456789012345"},
        {1e-5, "1E-05"}, {0.0001, "0.0001"}, {1.23e-7, "1.23E-07"}, {-1.5e20, "-1.5E+20"},
        {100, "100"}, {11.5, "11.5"}, {1234567.891, "1234567.891"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberText(c.v), c.text) << c.v;
}

TEST(TextForm, NumbersHardToRoundAreWrittenAsPrintfWritesThem) {
    constexpr double kMin = std::numeric_limits<double>::min();
    struct Case { double v; const char* text; } cases[] = {
        {0.1 + 0.2, "0.3"},
        {1e15, "1E+15"},
        {999999999999999.0, "999999999999999"},
        {1e-5, "1E-05"},
        {123456789012345678.0, "1.23456789012346E+17"},
        {9.99999999999999949, "10"},              // rounds up across a power of ten
        {99999999999999.99, "100000000000000"},
        {999999999999999.9, "1E+15"},             // and into the exponent form
        {0.000099999999999999995, "0.0001"},      // and out of it
        {-0.0, "0"},
        {kMin, "2.2250738585072E-308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {-std::numeric_limits<double>::denorm_min(), "-4.94065645841247E-324"},
        {kMin / 3, "7.41691286169067E-309"},
        {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
        {1e100, "1E+100"},
        {1e-100, "1E-100"},
        {1234567890123455.0, "1.23456789012346E+15"},  // an exact tie, to even
        {1234567890123445.0, "1.23456789012344E+15"},
        {0.5, "0.5"},
        {2.5e-5, "2.5E-05"},
        {-123.456, "-123.456"},
        {0.001, "0.001"},
        {-0.0001, "-0.0001"},
        {1.1 * 100, "110"},
        {99999999999999.9, "99999999999999.9"},
        {123456789012.3456, "123456789012.346"},
        {1e14 + 0.25, "100000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "Error 2036"},
        {-std::numeric_limits<double>::infinity(), "Error 2036"},
    };
    // The literals check the printf form as well, so an error shared by both formatters would
    // still show.
    for (const auto& c : cases) {
        EXPECT_EQ(numberText(c.v), c.text) << c.v;
        EXPECT_EQ(numberText(c.v), printfNumberText(c.v)) << c.v;
    }

    // Random bit patterns cover every exponent; 16- and 17-digit integers and short
    // decimals come near the ties at the fifteenth digit.
    std::mt19937_64 random(20270101);
    // Up to 1.6 million comparisons. The seed is fixed, so a failing value comes up again on the
    // next run.
    for (int i = 0; i < 200000; ++i) {
        // Also yields NaN, infinities and subnormals. Texts are compared, not doubles, so NaN
        // needs no special case.
        const double bits = std::bit_cast<double>(random());
        const double integer = double(random() % 100000000000000000ull);
        // At most seven digits over powers up to 10^19, so these fall on both sides of the 0.0001
        // limit.
        const double decimal = double(random() % 10000000) / std::pow(10.0, double(random() % 20));
        // Integers and decimals of up to four places near the fifteen digits, which are
        // written from their integer.
        const double wide = double(random() % 2000000000000000ull) / std::pow(10.0, double(random() % 5));
        // Below 10^15 a quarter is exact in a double, so a value with fifteen integer digits and
        // .5 is a true tie.
        const double quarter = double(random() % 4000000000000000ull) / 4;
        for (const double v : {bits, integer, decimal, -decimal, integer * 1e-20, wide, -wide, quarter}) {
            const std::string fast = numberText(v), slow = printfNumberText(v);
            if (fast != slow) {
                // The raw bits identify the double exactly, which its printed text might not.
                ADD_FAILURE() << "bits " << std::bit_cast<std::uint64_t>(v) << ": " << fast << " against " << slow;
                return;
            }
        }
    }
}

TEST(TextForm, DatesAndTimes) {
    // The whole part counts days and the fraction is the time: .5729166667 of a day is 13:45:00. A
    // whole serial shows no time, and 0.25 shows no date. Serial 61 is March 1 because the count
    // includes a February 29, 1900 that the calendar never had.
    struct Case { double serial; const char* text; } cases[] = {
        {46378, "2026/12/22"}, {46378.5729166667, "2026/12/22 13:45:00"}, {0.25, "6:00:00"},
        {1, "1900/01/01"}, {61, "1900/03/01"}, {36526.0, "2000/01/01"},
    };
    for (const auto& c : cases) EXPECT_EQ(dateText(c.serial), c.text) << c.serial;
}

TEST(TextForm, ValuesOfEveryKind) {
    using soronea::excel::Value;
    using soronea::excel::ValueKind;
    // A default Value is the empty cell. Below, a logical value sits in the number field and an
    // error's code in the field after it.
    EXPECT_EQ(textForm(Value{}), "");
    EXPECT_EQ(textForm(Value{ValueKind::Boolean, 1, 0, {}}), "True");
    EXPECT_EQ(textForm(Value{ValueKind::Boolean, 0, 0, {}}), "False");
    EXPECT_EQ(textForm(Value{ValueKind::Error, 0, 2007, {}}), "Error 2007");
    EXPECT_EQ(textForm(Value{ValueKind::Text, 0, 0, "abc"}), "abc");
    EXPECT_EQ(sizeText(11.0), AttrText("11"));
    EXPECT_EQ(sizeText(std::nullopt), AttrText());
}

TEST(TextForm, StoredValuesKeepEveryDigitAndNoFormat) {
    using soronea::excel::Value;
    using soronea::excel::ValueKind;
    // Unlike numberText, which gives "0.3" for 0.1 + 0.2, this form has to tell that sum from 0.3,
    // so it writes as many digits as the double needs.
    struct Case {
        Value v;
        const char* text;
    } cases[] = {
        {{ValueKind::Number, 0.1 + 0.2, 0, {}}, "0.30000000000000004"},
        {{ValueKind::Number, 0.3, 0, {}}, "0.3"},
        {{ValueKind::Number, 1050, 0, {}}, "1050"},
        {{ValueKind::Number, -0.0, 0, {}}, "0"},
        {{ValueKind::Number, 1e21, 0, {}}, "1e+21"},
        {{ValueKind::Number, 123456789012345678.0, 0, {}}, "123456789012345680"},
        {{ValueKind::Date, 45356.520833333336, 0, {}}, "45356.520833333336"},  // its serial
        {{ValueKind::Boolean, 1, 0, {}}, "True"},
        {{ValueKind::Error, 0, 2007, {}}, "Error 2007"},
        {{ValueKind::Text, 0, 0, "0.30"}, "0.30"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(storedText(c.v), c.text) << c.text;
}

// What people are shown: the office suite's forms for logical values and errors, while the
// comparison keeps its own; a text that reads "True" stays a text.
TEST(TextForm, ShownAsTheOfficeSuiteShowsIt) {
    using soronea::excel::Value;
    using soronea::excel::ValueKind;
    // The kind decides the form, not the text. The date's fraction falls a few microseconds short
    // of 12:30:00, so the time has to be rounded to the second; cutting it off would give
    // 12:29:59.
    const struct {
        Value value;
        const char* shown;
    } cases[] = {
        {Value{ValueKind::Boolean, 1, 0, {}}, "TRUE"},
        {Value{ValueKind::Boolean, 0, 0, {}}, "FALSE"},
        {Value{ValueKind::Error, 0, 2007, {}}, "#DIV/0!"},
        {Value{ValueKind::Error, 0, 2042, {}}, "#N/A"},
        {Value{ValueKind::Text, 0, 0, "True"}, "True"},
        {Value{ValueKind::Number, 1234.5, 0, {}}, "1234.5"},
        {Value{ValueKind::Date, 45383.5208333333, 0, {}}, "2024/04/01 12:30:00"},
        {Value{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shownText(c.value), c.shown) << c.shown;
    // Takes the comparison's text for the attribute, not a Value.
    EXPECT_EQ(shownBold("True"), "太字");
    EXPECT_EQ(shownBold("False"), "標準");
}
