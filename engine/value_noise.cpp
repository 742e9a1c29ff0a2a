/*
 * Tests a pair of differing values first as numbers against the tolerances, then as folded text.
 * Two pool texts are compared by the ids of their folded forms, which both sides draw from one
 * shared map, so equal ids mean equal folded text. The caches fill as calls come in and last as
 * long as the object.
 */
#include "engine/value_noise.h"

#include <algorithm>
#include <cmath>

#include "engine/text_folding.h"
#include "engine/text_form.h"

namespace soronea::engine {
namespace {

using excel::ValueKind;

bool numeric(const excel::Value& v) { return v.kind == ValueKind::Number || v.kind == ValueKind::Date; }

}  // namespace

bool withinTolerance(double a, double b, const NoiseOptions& o) {
    const double gap = std::fabs(a - b);
    if (o.tolerance > 0 && gap <= o.tolerance) return true;
    // Scaled by the larger magnitude, so the order of a and b does not matter: at 0.1, 95 and 100
    // pass, their gap of 5 being within 10.
    return o.relativeTolerance > 0 && gap <= o.relativeTolerance * std::max(std::fabs(a), std::fabs(b));
}

bool ValueNoise::stillDiffer(CriterionId by, const excel::Value& a, const excel::Cell* x, const excel::Value& b,
                             const excel::Cell* y) {
    // The value criterion tells a date from a number by its text; the stored value does not.
    const bool comparable = by == CriterionId::Stored ? numeric(a) && numeric(b) : numeric(a) && a.kind == b.kind;
    if (comparable && options_.toleratesNumbers() && withinTolerance(a.number, b.number, options_)) return false;
    if (!options_.foldsText()) return true;
    if (a.kind == ValueKind::Text && b.kind == ValueKind::Text) return foldedId(Side::One, a, x) != foldedId(Side::Two, b, y);
    const auto text = [by](const excel::Value& v) { return by == CriterionId::Stored ? storedText(v) : textForm(v); };
    return foldText(text(a), options_) != foldText(text(b), options_);
}

std::uint32_t ValueNoise::foldedId(Side side, const excel::Value& v, const excel::Cell* cell) {
    // Without a text cell there is no pool index to cache under, so the text is folded on every
    // call.
    if (!cell || cell->kind() != ValueKind::Text) return idOf(foldText(v.text, options_));
    auto& known = byPool_[side == Side::One ? 0 : 1];
    if (known.size() <= cell->string) known.resize(std::size_t(cell->string) + 1, 0);
    std::uint32_t& slot = known[cell->string];
    if (slot == 0) {
        const auto [it, added] = byText_.try_emplace(v.text, 0);
        if (added) it->second = idOf(foldText(v.text, options_));
        // Kept one higher, so that id 0 is stored as 1 and not taken for an empty slot.
        slot = it->second + 1;
    }
    return slot - 1;
}

std::uint32_t ValueNoise::idOf(std::string folded) {
    // The size before insertion is the next free id; a text already known keeps its first one.
    const auto next = static_cast<std::uint32_t>(ids_.size());
    return ids_.try_emplace(std::move(folded), next).first->second;
}

}  // namespace soronea::engine
