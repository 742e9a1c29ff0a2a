#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/compare_sheets.h"
#include "engine/comparison_settings.h"
#include "engine/criteria_table.h"
#include "engine/text_form.h"
#include "engine/value_noise.h"
#include "excel/workbook_data.h"

namespace soronea::engine {

// A cell's format as the criteria see it: the texts of the Format criteria, in text form
// (the others are left empty).
using FormatTexts = std::array<AttrText, kCriterionCount>;

// The settings a stretch of cells is compared by. Nothing but the pending events
// can change the settings, so reading them again after every progress point sees each
// change from the next cell on, as reading them at every cell would.
struct Criteria {
    std::array<bool, kCriterionCount> on{};
    bool sameFile = false;
    excel::Rgb color = 0;
    NoiseOptions noise;

    static Criteria of(const ComparisonSettings& s, SameFile sameFile) {
        Criteria c;
        c.noise = s.noise;
        for (const Criterion& k : kCriteria) c.on[indexOf(k.id)] = isOn(s, k);
        c.sameFile = sameFile == SameFile::Yes;
        c.color = s.gHighlightColor;
        return c;
    }
    bool has(CriterionId id) const { return on[indexOf(id)]; }
    bool anyOf(CriterionSource source) const {
        for (const Criterion& k : kCriteria)
            if (k.source == source && has(k.id)) return true;
        return false;
    }
    bool anyFormat() const { return anyOf(CriterionSource::Format); }
    // Whether the value is all that is compared: cells alike by their values then cannot differ.
    bool byValueAlone() const {
        for (const Criterion& k : kCriteria)
            if (k.id != CriterionId::Value && k.source != CriterionSource::Place && has(k.id)) return false;
        return true;
    }
    // Whether the same format attributes are compared: what decides how absent cells differ.
    bool sameFormats(const Criteria& o) const {
        for (const Criterion& k : kCriteria)
            if (k.source == CriterionSource::Format && has(k.id) != o.has(k.id)) return false;
        return true;
    }
    bool operator==(const Criteria&) const = default;

    bool formatsDiffer(const FormatTexts& a, const FormatTexts& b) const {
        for (const Criterion& k : kCriteria)
            if (k.source == CriterionSource::Format && has(k.id) && a[indexOf(k.id)] != b[indexOf(k.id)]) return true;
        return false;
    }
};

// Whether two values' text forms differ, without making the texts where kind and payload
// already decide.
bool valuesDiffer(const excel::Value& a, const excel::Value& b);

// Whether two values stored differ: numbers and serials exactly, the rest as their text forms.
bool storedDiffer(const excel::Value& a, const excel::Value& b);

// The format texts of one workbook's cell formats, each made once.
class FormatTextCache {
public:
    FormatTextCache(const excel::WorkbookData& book, const excel::Sheet& sheet) : book_(book), sheet_(sheet) {}
    const FormatTexts& formatTexts(std::uint32_t format);
    // A rich text whose runs may give it font attributes of its own.
    bool isRich(const excel::Cell& cell) const;
    FormatTexts richTexts(const excel::Cell& cell);

private:
    const excel::WorkbookData& book_;
    const excel::Sheet& sheet_;
    std::vector<std::optional<FormatTexts>> cache_;
};

// Compares one cell of sheet 1 with one of sheet 2 by the criteria: a cell absent from its
// sheet (null) has its row's format, else its column's.
class CellComparer {
public:
    CellComparer(const excel::WorkbookData& book1, const excel::Sheet& sheet1, const excel::WorkbookData& book2,
                 const excel::Sheet& sheet2)
        : book1_(book1), book2_(book2), sheet1_(sheet1), sheet2_(sheet2), fonts1_(book1, sheet1), fonts2_(book2, sheet2) {}

    void setCriteria(const Criteria& c) {
        if (!noise_ || noise_->options() != c.noise) noise_.emplace(c.noise);
        criteria_ = c;
        memo_.reset();
    }
    const Criteria& criteria() const { return criteria_; }
    FormatTextCache& fonts1() { return fonts1_; }
    FormatTextCache& fonts2() { return fonts2_; }

    bool differ(const excel::Cell* x, std::optional<std::uint32_t> rowFormat1, std::uint32_t col1,
                const excel::Cell* y, std::optional<std::uint32_t> rowFormat2, std::uint32_t col2);

private:
    const excel::WorkbookData& book1_;
    const excel::WorkbookData& book2_;
    const excel::Sheet& sheet1_;
    const excel::Sheet& sheet2_;
    // The relative form of a present cell's formula; nullopt for none.
    static std::optional<std::string_view> formulaOf(const excel::Sheet& sheet, const excel::Cell* cell);

    FormatTextCache fonts1_, fonts2_;
    Criteria criteria_;
    std::optional<ValueNoise> noise_;
    struct FormatPair {
        std::uint32_t format1, format2;
        bool differs;
    };
    // Neighbouring cells mostly share their formats.
    std::optional<FormatPair> memo_;
};

}  // namespace soronea::engine
