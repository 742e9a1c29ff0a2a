#pragma once

// GCC 12 at -O3 follows libstdc++'s string and vector copies through inlining into lengths
// no object can have and reports an overlap (-Wrestrict) or a read or write past a bound
// (-Warray-bounds, -Wstringop-overread) in a copy that has neither: a literal put in front
// of a temporary string or assigned to one (GCC bug 105329), a vector grown right after
// it was filled. It also takes the alternatives a std::variant does not hold for
// uninitialised when the variant is moved (-Wmaybe-uninitialized). These two wrap the one
// statement that sets such a report off, so that a real one elsewhere still stops the
// build; other compilers see the statement alone.
#if defined(__GNUC__) && !defined(__clang__)
#define SORONEA_GCC_FALSE_POSITIVE_BEGIN                      \
    _Pragma("GCC diagnostic push")                            \
    _Pragma("GCC diagnostic ignored \"-Wrestrict\"")          \
    _Pragma("GCC diagnostic ignored \"-Warray-bounds\"")      \
    _Pragma("GCC diagnostic ignored \"-Wstringop-overread\"") \
    _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define SORONEA_GCC_FALSE_POSITIVE_END _Pragma("GCC diagnostic pop")
#else
#define SORONEA_GCC_FALSE_POSITIVE_BEGIN
#define SORONEA_GCC_FALSE_POSITIVE_END
#endif
