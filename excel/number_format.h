#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tokens of a number format code, read one way for everything that asks what a code
// means: the text a cell shows and whether its number is a date.
namespace soronea::excel::numfmt {

enum class Tok {
    Literal, Digit, Point, Comma, Percent, Exp, Text, General,
    Year, Month, Day, Hour, Minute, Second, SubSecond, ElapsedH, ElapsedM, ElapsedS, AmPm, Era, EraYear, JWeekday,
};

struct Token {
    Tok kind;
    std::string text;  // Literal: the text; Digit: '0', '#' or '?'; AmPm: as written; Exp: "E+" / "E-"
    int count = 0;     // letters of a date code
};

// A section's condition, "[>=100]".
struct Condition {
    std::string op;
    double value = 0;
    bool holds(double v) const;
};

struct Section {
    std::vector<Token> tokens;
    std::optional<Condition> condition;
    bool isDate = false;    // a date, time, era or weekday code, or AM/PM
    bool hasDigits = false;
    bool fraction = false;  // "# ?/?"
    bool has(Tok kind) const;
};

// The sections between the semicolons outside quotes, brackets and escapes.
std::vector<std::string_view> splitSections(std::string_view code);

Section parseSection(std::string_view section);

}  // namespace soronea::excel::numfmt
