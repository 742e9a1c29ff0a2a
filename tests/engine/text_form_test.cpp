/*
 * Pins the exact text produced for numbers, date serials, sizes and values of each kind tested, as
 * tables of inputs and expected strings or as single checks.
 */
#include <gtest/gtest.h>

#include "engine/text_form.h"

using namespace soronea::engine;

// The sum 0.1 + 0.2 is slightly above 0.3 in binary and must still print as 0.3. Fifteen digits
// stay plain, while 1e15 and 1e-5 switch to an exponent.
TEST(TextForm, Numbers) {
    struct Case { double v; const char* text; } cases[] = {
        {1, "1"}, {1.5, "1.5"}, {-2.25, "-2.25"}, {0, "0"}, {0.3, "0.3"},
        {0.1 + 0.2, "0.3"}, {1e15, "1E+15"}, {123456789012345.0, "123456789012345"},
        {1e-5, "1E-05"}, {0.0001, "0.0001"}, {1.23e-7, "1.23E-07"}, {-1.5e20, "-1.5E+20"},
        {100, "100"}, {11.5, "11.5"}, {1234567.891, "1234567.891"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberText(c.v), c.text) << c.v;
}

// Serial 61 is 1 March 1900 because the 1900 date system counts a 29 February that year as 60. A
// fraction is time of day: 0.25 is 6:00:00.
TEST(TextForm, DatesAndTimes) {
    struct Case { double serial; const char* text; } cases[] = {
        {46378, "2026/12/22"}, {46378.5729166667, "2026/12/22 13:45:00"}, {0.25, "6:00:00"},
        {1, "1900/01/01"}, {61, "1900/03/01"}, {36526.0, "2000/01/01"},
    };
    for (const auto& c : cases) EXPECT_EQ(dateText(c.serial), c.text) << c.serial;
}

TEST(TextForm, ValuesOfEveryKind) {
    using soronea::excel::Value;
    using soronea::excel::ValueKind;
    EXPECT_EQ(textForm(Value{}), "");
    EXPECT_EQ(textForm(Value{ValueKind::Boolean, 1, 0, {}}), "True");
    EXPECT_EQ(textForm(Value{ValueKind::Boolean, 0, 0, {}}), "False");
    EXPECT_EQ(textForm(Value{ValueKind::Error, 0, 2007, {}}), "Error 2007");
    EXPECT_EQ(textForm(Value{ValueKind::Text, 0, 0, "abc"}), "abc");
    EXPECT_EQ(sizeText(11.0), AttrText("11"));
    EXPECT_EQ(sizeText(std::nullopt), AttrText());
}
