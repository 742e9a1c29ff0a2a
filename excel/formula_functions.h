#pragma once
#include <cstdint>
#include <iterator>

namespace soronea::excel {

struct FunctionInfo {
    const char* name;
    int argc;  // fixed number of arguments; -1 where the token gives it
};

// The built-in function of a formula token's index (the same in .xls and .xlsb);
// nullptr for an index no function has.
const FunctionInfo* builtinFunction(std::uint32_t index);

}  // namespace soronea::excel
