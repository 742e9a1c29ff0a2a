/*
 * Decides whether a cell of one sheet differs from a cell of another under the criteria switched
 * on. CellComparer::differ tests values first, goes over a difference again where noise is to be
 * left out, then compares formulas and last the formats. Formats are compared as texts, which
 * FormatTextCache makes once per format index, while cells with rich text get theirs anew at every
 * call. The comparer also remembers its answer for the last pair of formats, so setCriteria must
 * run before differ and again whenever the settings change.
 */
#include "engine/cell_criteria.h"

namespace soronea::engine {

using excel::ValueKind;

bool valuesDiffer(const excel::Value& a, const excel::Value& b) {
    // Same kind and payload give the same text; only the rest needs the text forms.
    if (a.kind == b.kind) {
        switch (a.kind) {
        case ValueKind::Empty: return false;
        case ValueKind::Text: return a.text != b.text;
        // Any nonzero number counts as true, so 1 and 2 are alike.
        case ValueKind::Boolean: return (a.number != 0) != (b.number != 0);
        case ValueKind::Error: return a.errorCode != b.errorCode;
        case ValueKind::Number:
        case ValueKind::Date:
            // Equal numbers settle it, but unequal ones may still share a text form, so they go on
            // to the comparison below.
            if (a.number == b.number) return false;
            break;
        }
    }
    return textForm(a) != textForm(b);
}

bool storedDiffer(const excel::Value& a, const excel::Value& b) {
    const auto numeric = [](const excel::Value& v) {
        return v.kind == ValueKind::Number || v.kind == ValueKind::Date;
    };
    // The kind is ignored here: a Number 45000 and a Date 45000 are stored alike.
    if (numeric(a) && numeric(b) && a.number == b.number) return false;
    if (a.kind == b.kind && !numeric(a)) return valuesDiffer(a, b);
    return storedText(a) != storedText(b);
}

std::optional<std::string_view> CellComparer::formulaOf(const excel::Sheet& sheet, const excel::Cell* cell) {
    if (!cell || sheet.formulas().empty()) return std::nullopt;
    const auto index = sheet.formulas().at(cell->row(), cell->col());
    if (!index) return std::nullopt;
    return sheet.formulas().relative(*index);
}

namespace {

FormatTexts formatTextsOf(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t format,
                          const excel::EffectiveFont& font) {
    // The criteria get an empty value and position 0, 0, so these texts depend on the format,
    // font, book and sheet alone. That is what lets them be cached by format index.
    const excel::Value none{};
    FormatTexts out;
    for (const Criterion& c : kCriteria)
        if (c.source == CriterionSource::Format) out[indexOf(c.id)] = c.textOf({none, font, book, sheet, 0, 0, format});
    return out;
}

}  // namespace

const FormatTexts& FormatTextCache::formatTexts(std::uint32_t format) {
    const auto& formats = book_.styles.formats;
    // An index beyond the format table is read as format 0 and shares its slot.
    if (format >= formats.size()) format = 0;
    if (cache_.size() < formats.size()) cache_.resize(formats.size());
    auto& slot = cache_[format];
    if (!slot) {
        const excel::Font& f = book_.styles.fontOf(format);
        slot = formatTextsOf(book_, sheet_, format, excel::EffectiveFont{f.name, f.size, f.bold});
    }
    return *slot;
}

// Not cached, because the font comes from the cell itself and two cells of one format may differ
// in it.
FormatTexts FormatTextCache::richTexts(const excel::Cell& cell) {
    return formatTextsOf(book_, sheet_, cell.format(), book_.font(cell));
}

bool FormatTextCache::isRich(const excel::Cell& cell) const {
    if (cell.kind() != ValueKind::Text) return false;
    const auto* runs = book_.strings.runs(cell.string);
    return runs && !runs->empty();
}

bool CellComparer::differ(const excel::Cell* x, std::optional<std::uint32_t> rf1, std::uint32_t col1,
                          const excel::Cell* y, std::optional<std::uint32_t> rf2, std::uint32_t col2) {
    bool differs = false;
    const bool byValue = criteria_.has(CriterionId::Value);
    const bool byStored = criteria_.has(CriterionId::Stored);
    if (byValue || byStored) {
        // An absent cell is compared as an empty value, so it equals a present cell that is empty.
        const excel::Value vx = x ? book1_.value(*x) : excel::Value{};
        const excel::Value vy = y ? book2_.value(*y) : excel::Value{};
        differs = (byValue && valuesDiffer(vx, vy)) || (byStored && storedDiffer(vx, vy));
        // Values alike as they stand are alike however the noise is left out: only a pair
        // that differs is looked at again.
        if (differs && criteria_.noise.changesValues())
            differs = (byValue && valuesDiffer(vx, vy) && noise_->stillDiffer(CriterionId::Value, vx, x, vy, y)) ||
                      (byStored && storedDiffer(vx, vy) && noise_->stillDiffer(CriterionId::Stored, vx, x, vy, y));
    }
    if (criteria_.has(CriterionId::Formula) && !differs)
        differs = formulaOf(sheet1_, x) != formulaOf(sheet2_, y);
    if (criteria_.anyFormat()) {
        const bool richX = x && fonts1_.isRich(*x);
        const bool richY = y && fonts2_.isRich(*y);
        // A present cell's own format wins over its row's and column's; where none of them gives
        // one, format 0 is used.
        const std::uint32_t fx = x ? x->format() : rf1 ? *rf1 : sheet1_.colFormat(col1).value_or(0);
        const std::uint32_t fy = y ? y->format() : rf2 ? *rf2 : sheet2_.colFormat(col2).value_or(0);
        if (richX || richY) {
            const FormatTexts tx = richX ? fonts1_.richTexts(*x) : fonts1_.formatTexts(fx);
            const FormatTexts ty = richY ? fonts2_.richTexts(*y) : fonts2_.formatTexts(fy);
            differs = criteria_.formatsDiffer(tx, ty) || differs;
        } else {
            // The key is the two format indexes only, so pairs with rich text stay out of the
            // memo.
            if (!memo_ || memo_->format1 != fx || memo_->format2 != fy)
                memo_ = FormatPair{fx, fy, criteria_.formatsDiffer(fonts1_.formatTexts(fx), fonts2_.formatTexts(fy))};
            differs = memo_->differs || differs;
        }
    }
    return differs;
}

}  // namespace soronea::engine
