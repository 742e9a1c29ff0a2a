#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace soronea::excel {

// A formula has two texts. Its relative form, in which it is stored and compared, writes
// each reference R1C1-like: a relative row or column as its offset from the formula's
// cell ("R[-1]C", "C[2]"), an absolute one as its number ("R1C1"). The cells of a filled
// or shared formula share one relative form, so a sheet stores it once; a formula that
// moved with its cell keeps it. Its A1 form, with its "=", is what the office suite shows
// in the cell, rendered from the relative form and the cell's place.
//
// Everything but references (functions, names, strings, operators, sheet prefixes) is
// kept as written, except that the prefixes a file gives newer functions ("_xlfn.") are
// dropped as the suite drops them on screen unless `names` keeps them for a file, or
// given to every newer function that lacks them, as a package must write it. A leading
// "=" is dropped.
enum class FunctionNames : std::uint8_t { Shown, AsWritten, Prefixed };
std::string relativeFormula(std::string_view a1, std::uint32_t row, std::uint32_t col,
                            FunctionNames names = FunctionNames::Shown);
// A formula as a package's <f> must hold it: each function newer than the 2007 set with
// the prefix the file format gives it ("XLOOKUP(" as "_xlfn.XLOOKUP(", "SORT(" as
// "_xlfn._xlws.SORT("), for a formula the model holds as shown reads #NAME? in the office
// suite without. Strings, names, structured references and prefixes already there stay as
// they are; a leading "=" too.
std::string prefixedFormula(std::string_view formula);
// Where an A1 formula writes the row of a relative reference (offset and length of its
// digits, without the "="), and that row: what a formula filled down a column changes.
struct RelativeRow {
    std::uint32_t at, length, row;
};
// The same into `out`, whose room is kept from one formula to the next; with `rows`, its
// relative rows there.
void relativeFormula(std::string_view a1, std::uint32_t row, std::uint32_t col, std::string& out,
                     std::vector<RelativeRow>* rows, FunctionNames names = FunctionNames::Shown);
// Whether `a1` written at `row` has the relative form of `before` written at `rowBefore`
// in the same column, whose relative rows are `rows`: the same text but for those rows,
// each moved by as many rows as the cell. A filled column is then read without
// converting each cell's formula. When it has, `rows` are then those of `a1`; when not,
// they are left in no particular state.
bool movedDown(std::string_view before, std::span<RelativeRow> rows, std::uint32_t rowBefore, std::string_view a1,
               std::uint32_t row);
// The A1 form of a relative (or any R1C1) formula at (row, col), with its "=". A
// reference that falls outside the grid from this cell reads #REF!.
std::string a1Formula(std::string_view relative, std::uint32_t row, std::uint32_t col,
                      FunctionNames names = FunctionNames::Shown);

// Where a quoted piece starting at i ends ("text" or 'sheet name', its quote doubled
// inside): just past its closing quote, or the end of s when it is not closed.
std::size_t quotedEnd(std::string_view s, std::size_t i);

// The sheets of a reference as a formula writes them before "!": a book's "[1]", the
// first sheet and, for a 3-D range, ":" and the last; quoted whole, quotes doubled,
// unless every name is plain and none reads as a reference.
std::string sheetsInFormula(std::string_view book, std::string_view first, std::string_view last = {});
// The same for a reference into the book itself (no book) or into the other book it lists
// as `[n]`, as the binary formats number them.
std::string sheetsInFormula(std::optional<std::uint32_t> otherBook, std::string_view first,
                            std::string_view last = {});

// What a cell shows for a formula that could not be decoded.
inline constexpr std::string_view kBadFormula = "#FORMULA?";

}  // namespace soronea::excel
