#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/criteria_table.h"
#include "engine/noise_options.h"
#include "engine/side.h"
#include "excel/sheet.h"
#include "excel/value.h"

namespace soronea::engine {

// Whether two numbers are equal within the tolerances.
bool withinTolerance(double a, double b, const NoiseOptions& options);

// Decides whether two values that differ as they stand still differ once the noise the
// options name is left out, for the value or the stored-value criterion. A text is folded
// once per distinct text of its workbook (its string-pool index), and only when it meets a
// text it differs from: equal texts stay equal however they fold.
class ValueNoise {
public:
    explicit ValueNoise(const NoiseOptions& options) : options_(options) {}
    const NoiseOptions& options() const { return options_; }

    // `a` and `b` are the values of cells x (workbook 1) and y (workbook 2), either null
    // for an absent cell or for values not read from a pool.
    bool stillDiffer(CriterionId by, const excel::Value& a, const excel::Cell* x, const excel::Value& b,
                     const excel::Cell* y);

private:
    std::uint32_t foldedId(Side side, const excel::Value& v, const excel::Cell* cell);
    std::uint32_t idOf(std::string folded);

    NoiseOptions options_;
    // By string-pool index, each side's folded text's id plus one; 0: not looked up yet.
    std::array<std::vector<std::uint32_t>, 2> byPool_;
    // A pool may hold one text at several indices: the folded id of each text met, by the
    // text as the pool holds it (the pools outlive a comparison and do not change in it).
    std::unordered_map<std::string_view, std::uint32_t> byText_;
    std::unordered_map<std::string, std::uint32_t> ids_;
};

}  // namespace soronea::engine
