#pragma once
#include <cstdint>
#include <iterator>
#include <string_view>

namespace soronea::excel {

struct FunctionInfo {
    const char* name;
    int argc;  // fixed number of arguments; -1 where the token gives it
};

// The built-in function of a formula token's index (the same in .xls and .xlsb);
// nullptr for an index no function has.
const FunctionInfo* builtinFunction(std::uint32_t index);

// The prefix a package's formula gives a function newer than the 2007 set ("_xlfn.", or
// "_xlfn._xlws." for SORT and FILTER), which the office suite hides on screen and the
// readers drop; empty for a function of the 2007 set, a name, or an unknown word. Any case.
std::string_view futureFunctionPrefix(std::string_view name);

}  // namespace soronea::excel
