#include "engine/three_way_merge.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "engine/sheet_alignment.h"
#include "excel/formula_shift.h"
#include "excel/gcc_false_positive.h"
#include "excel/formula_text.h"

namespace soronea::engine {
namespace {

using excel::CellContent;
using excel::EditStep;
using excel::Sheet;
using excel::WorkbookData;

// A cell as the merge compares it: its formula in relative form, so that a formula that
// moved with its row is the same formula.
struct Compared {
    CellContent content;
    std::string relative;
    bool operator==(const Compared& o) const {
        return content.kind == o.content.kind && content.number == o.content.number && content.text == o.content.text &&
               content.errorCode == o.content.errorCode && relative == o.relative && content.format == o.content.format;
    }
};

Compared comparedAt(const WorkbookData& book, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    Compared c{excel::cellContent(book, sheet, row, col), {}};
    if (!c.content.formula.empty()) c.relative = excel::relativeFormula(c.content.formula, row, col);
    return c;
}

// The content put at (row, col), its formula rendered there.
CellContent placed(const Compared& c, std::uint32_t row, std::uint32_t col) {
    CellContent out = c.content;
    if (!c.relative.empty()) out.formula = excel::a1Formula(c.relative, row, col);
    return out;
}

const Sheet* sheetNamed(const WorkbookData& book, const std::string& name) {
    for (const auto& s : book.sheets)
        if (s->name == name) return s.get();
    return nullptr;
}

std::size_t indexOf(const WorkbookData& book, const Sheet* sheet) {
    for (std::size_t i = 0; i < book.sheets.size(); ++i)
        if (book.sheets[i].get() == sheet) return i;
    return 0;
}

std::optional<SheetAlignment> align(const WorkbookData& a, const Sheet& sa, const WorkbookData& b, const Sheet& sb,
                                    const MergeOptions& options) {
    if (options.keys.empty()) return alignSheets(a, sa, b, sb);
    std::string error;
    auto result = alignSheetsByKey(a, sa, b, sb, options.keys, {}, error);
    if (!result) throw std::runtime_error(error.empty() ? "keys" : error);
    return result;
}

// The columns where each row holds a formula, for the rows that have one.
using FormulaColumns = std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>;
FormulaColumns formulaColumns(const Sheet& sheet) {
    FormulaColumns cols;
    sheet.formulas().forEach([&](std::uint32_t r, std::uint32_t c, std::uint32_t) { cols[r].push_back(c); });
    return cols;
}

// An operation on OURS in its own rows, gathered before they are ordered into steps.
struct Operation {
    std::uint32_t row = 0;  // the row of OURS it acts on, or where rows go in
    int order = 0;          // at one row: cells first, then a deletion, then an insertion
    excel::SheetEdit edit;
};

struct Pending {
    MergeConflict conflict;
    std::uint32_t oursRow = 0;
};

class SheetMerge {
public:
    SheetMerge(const WorkbookData& base, const Sheet& b, const WorkbookData& ours, const Sheet& o,
               const WorkbookData& theirs, const Sheet& t, std::size_t sheetIndex, const MergeOptions& options,
               MergeResult& result)
        : base_(base), ours_(ours), theirs_(theirs), b_(b), o_(o), t_(t), sheet_(sheetIndex), result_(result) {
        const auto bo = align(base, b, ours, o, options);
        const auto bt = align(base, b, theirs, t, options);
        for (const auto* a : {&*bo, &*bt})
            for (const auto& n : a->notes) result.notes.push_back(o.name + ": " + n);
        if (!sameColumns(*bo) || !sameColumns(*bt)) {
            MergeConflict c;
            c.kind = MergeConflict::Kind::Sheet;
            c.sheet = sheetIndex;
            c.sheetName = o.name;
            c.detail = "列の挿入または削除はマージできません。シートは OURS のままです";
            result.conflicts.push_back(c);
            return;
        }
        fb_ = formulaColumns(b);
        fo_ = formulaColumns(o);
        ft_ = formulaColumns(t);
        run(*bo, *bt);
    }

private:
    // Columns face their namesakes on both sides (a column one side has past the other's
    // last is its own): the merge is by cell within a row.
    static bool sameColumns(const SheetAlignment& a) {
        for (const auto& s : a.cols)
            if (s.first != kUnpaired && s.second != kUnpaired && s.first != s.second) return false;
        return true;
    }

    // The columns where one of the rows holds a cell or a formula (sorted, once each): a
    // place none of them holds reads alike in all, so it costs nothing.
    std::vector<std::uint32_t> columnsOf(std::initializer_list<std::pair<const Sheet*, std::uint32_t>> rows) const {
        std::vector<std::uint32_t> cols;
        for (const auto& [sheet, row] : rows) {
            if (row == 0) continue;
            const auto cells = sheet->cells();
            for (std::size_t i = sheet->lowerBound(row, 1); i < cells.size() && cells[i].row() == row; ++i)
                cols.push_back(cells[i].col());
            const FormulaColumns& f = sheet == &b_ ? fb_ : sheet == &o_ ? fo_ : ft_;
            if (const auto it = f.find(row); it != f.end()) cols.insert(cols.end(), it->second.begin(), it->second.end());
        }
        std::sort(cols.begin(), cols.end());
        cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        return cols;
    }

    bool rowsEqual(const WorkbookData& x, const Sheet& sx, std::uint32_t rx, const WorkbookData& y, const Sheet& sy,
                   std::uint32_t ry) const {
        for (const std::uint32_t c : columnsOf({{&sx, rx}, {&sy, ry}}))
            if (!(comparedAt(x, sx, rx, c) == comparedAt(y, sy, ry, c))) return false;
        return true;
    }

    void run(const SheetAlignment& bo, const SheetAlignment& bt) {
        const std::size_t baseRows = b_.extent().empty ? 0 : b_.extent().lastRow;
        std::vector<std::uint32_t> toOurs(baseRows + 1, 0), toTheirs(baseRows + 1, 0);
        for (const auto& s : bo.rows)
            if (s.first != kUnpaired && s.second != kUnpaired) toOurs[s.first + 1] = static_cast<std::uint32_t>(s.second + 1);
        for (const auto& s : bt.rows)
            if (s.first != kUnpaired && s.second != kUnpaired) toTheirs[s.first + 1] = static_cast<std::uint32_t>(s.second + 1);
        // rows past a side's last used row are empty on it, and pair with the base's alike
        const std::uint32_t oursRows = o_.extent().empty ? 0 : o_.extent().lastRow;
        const std::uint32_t theirsRows = t_.extent().empty ? 0 : t_.extent().lastRow;

        for (std::uint32_t r = 1; r <= baseRows; ++r) {
            const std::uint32_t o = toOurs[r], t = toTheirs[r];
            if (o && t) {
                mergeCells(r, o, t);
            } else if (o && !t) {
                if (rowsEqual(base_, b_, r, ours_, o_, o)) addOperation(o, 1, excel::edit::DeleteRows{o, 1});
                else rowConflict(r, o, 0, "THEIRS で削除された行が OURS で変更されています");
            } else if (!o && t) {
                if (!rowsEqual(base_, b_, r, theirs_, t_, t)) rowConflict(r, 0, t, "OURS で削除された行が THEIRS で変更されています");
            }
        }
        // THEIRS' own rows, in runs after the base row before them (in THEIRS' order)
        std::map<std::uint32_t, std::uint32_t> oursOf;  // base row -> ours row, for the anchors
        for (std::uint32_t r = 1; r <= baseRows; ++r)
            if (toOurs[r]) oursOf[r] = toOurs[r];
        std::vector<std::uint32_t> oursInserted;  // rows of OURS no base row pairs
        {
            std::vector<bool> paired(oursRows + 1, false);
            for (std::uint32_t r = 1; r <= baseRows; ++r)
                if (toOurs[r]) paired[toOurs[r]] = true;
            for (std::uint32_t r = 1; r <= oursRows; ++r)
                if (!paired[r]) oursInserted.push_back(r);
        }
        std::uint32_t anchorBase = 0;
        std::vector<std::uint32_t> run;
        auto flush = [&] {
            if (run.empty()) return;
            insertRun(anchorBase, run, oursOf, oursInserted);
            run.clear();
        };
        for (const auto& s : bt.rows) {
            if (s.second == kUnpaired) continue;
            if (s.first == kUnpaired) {
                run.push_back(static_cast<std::uint32_t>(s.second + 1));
            } else {
                flush();
                anchorBase = static_cast<std::uint32_t>(s.first + 1);
            }
        }
        flush();
        (void)theirsRows;
        emit();
    }

    void mergeCells(std::uint32_t r, std::uint32_t o, std::uint32_t t) {
        for (const std::uint32_t c : columnsOf({{&b_, r}, {&o_, o}, {&t_, t}})) {
            const Compared vb = comparedAt(base_, b_, r, c), vo = comparedAt(ours_, o_, o, c), vt = comparedAt(theirs_, t_, t, c);
            if (vt == vb || vo == vt) continue;
            if (vo == vb) {
                addOperation(o, 0, stepFor(vt, t, c, o));
                continue;
            }
            Pending p;
            p.oursRow = o;
            MergeConflict& m = p.conflict;
            m.kind = MergeConflict::Kind::Cell;
            m.sheet = sheet_;
            m.sheetName = o_.name;
            m.col = m.colBase = m.colOurs = m.colTheirs = c;
            m.rowBase = r;
            m.rowOurs = o;
            m.rowTheirs = t;
            m.base = vb.content;
            m.ours = vo.content;
            m.theirs = vt.content;
            theirsOf_.push_back({vt, t});
            pending_.push_back(std::move(p));
        }
    }

    void addOperation(std::uint32_t row, int order, excel::SheetEdit edit) {
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        Operation op;
        op.row = row;
        op.order = order;
        op.edit = std::move(edit);
        ops_.push_back(std::move(op));
        SORONEA_GCC_FALSE_POSITIVE_END
    }

    // THEIRS' cell put at row `o` of OURS: set, or cleared where THEIRS has no cell.
    excel::SheetEdit stepFor(const Compared& vt, std::uint32_t t, std::uint32_t c, std::uint32_t o) const {
        if (!t_.find(t, c) && !t_.formulas().at(t, c)) return excel::edit::ClearCell{o, c};
        return excel::edit::SetCell{o, c, placed(vt, o, c)};
    }

    void rowConflict(std::uint32_t r, std::uint32_t o, std::uint32_t t, const std::string& detail) {
        Pending p;
        p.oursRow = o;
        MergeConflict& m = p.conflict;
        m.kind = MergeConflict::Kind::RowDeleted;
        m.sheet = sheet_;
        m.sheetName = o_.name;
        m.rowBase = r;
        m.rowOurs = o;
        m.rowTheirs = t;
        m.detail = detail;
        theirsOf_.push_back({{}, 0});
        pending_.push_back(std::move(p));
    }

    // THEIRS' rows `run` come after base row `anchor`: in OURS after the row it became (and
    // after OURS' own rows there); the same rows inserted by OURS there are taken once.
    void insertRun(std::uint32_t anchor, const std::vector<std::uint32_t>& run, const std::map<std::uint32_t, std::uint32_t>& oursOf,
                   const std::vector<std::uint32_t>& oursInserted) {
        std::uint32_t after = 0;  // the ours row the run follows
        for (auto it = oursOf.upper_bound(anchor); it != oursOf.begin();) {
            --it;
            after = it->second;
            break;
        }
        // OURS' own rows right after it
        std::vector<std::uint32_t> own;
        for (std::uint32_t r = after + 1; std::binary_search(oursInserted.begin(), oursInserted.end(), r); ++r) own.push_back(r);
        if (own.size() == run.size()) {
            bool same = true;
            for (std::size_t k = 0; same && k < run.size(); ++k) same = rowsEqual(ours_, o_, own[k], theirs_, t_, run[k]);
            if (same) return;
        }
        const std::uint32_t at = after + 1 + static_cast<std::uint32_t>(own.size());
        excel::edit::InsertRows insert{at, {}};
        for (std::size_t k = 0; k < run.size(); ++k) {
            std::vector<std::pair<std::uint32_t, CellContent>> cells;
            for (const std::uint32_t c : columnsOf({{&t_, run[k]}}))
                    cells.emplace_back(c, placed(comparedAt(theirs_, t_, run[k], c), at + static_cast<std::uint32_t>(k), c));
            insert.rows.push_back(std::move(cells));
        }
        addOperation(at, 2, std::move(insert));
    }

    // The operations as steps from the bottom up, so that each acts on OURS' own rows;
    // then where each conflict stands in the merged workbook.
    void emit() {
        std::stable_sort(ops_.begin(), ops_.end(), [](const Operation& a, const Operation& b) {
            return a.row != b.row ? a.row > b.row : a.order < b.order;
        });
        std::vector<std::pair<std::uint32_t, std::int64_t>> rowShifts;
        for (auto& op : ops_) {
            if (const auto* d = std::get_if<excel::edit::DeleteRows>(&op.edit)) rowShifts.emplace_back(d->first, -std::int64_t(d->count));
            if (const auto* i = std::get_if<excel::edit::InsertRows>(&op.edit)) rowShifts.emplace_back(i->at, std::int64_t(i->rows.size()));
            result_.edits.steps.push_back(EditStep{sheet_, std::move(op.edit)});
        }
        for (std::size_t k = 0; k < pending_.size(); ++k) {
            Pending& p = pending_[k];
            std::uint32_t row = p.oursRow;
            for (const auto& [at, count] : rowShifts)
                if (row != 0) row = excel::shiftedRow(row, at, count);
            p.conflict.row = row;
            if (p.conflict.kind == MergeConflict::Kind::Cell && row != 0) {
                const auto& [vt, t] = theirsOf_[k];
                p.conflict.takeTheirs = EditStep{sheet_, stepFor(vt, t, p.conflict.col, row)};
            }
            result_.conflicts.push_back(std::move(p.conflict));
        }
    }

    const WorkbookData &base_, &ours_, &theirs_;
    const Sheet &b_, &o_, &t_;
    std::size_t sheet_;
    MergeResult& result_;
    FormulaColumns fb_, fo_, ft_;
    std::vector<Operation> ops_;
    std::vector<Pending> pending_;
    std::vector<std::pair<Compared, std::uint32_t>> theirsOf_;
};

}  // namespace

MergeResult mergeWorkbooks(const WorkbookData& base, const WorkbookData& ours, const WorkbookData& theirs,
                           const MergeOptions& options) {
    MergeResult result;
    // One sheet each pairs whatever its name: a CSV's sheet is named after its file, which
    // differs between the three versions git hands over.
    if (base.sheets.size() == 1 && ours.sheets.size() == 1 && theirs.sheets.size() == 1) {
        SheetMerge(base, *base.sheets[0], ours, *ours.sheets[0], theirs, *theirs.sheets[0], 0, options, result);
        return result;
    }
    for (const auto& o : ours.sheets) {
        const Sheet* b = sheetNamed(base, o->name);
        const Sheet* t = sheetNamed(theirs, o->name);
        if (!b || !t) {
            if (b && !t) result.notes.push_back("シート「" + o->name + "」は THEIRS で削除されていますが、残しました。");
            continue;
        }
        SheetMerge(base, *b, ours, *o, theirs, *t, indexOf(ours, o.get()), options, result);
    }
    std::size_t next = ours.sheets.size();
    for (const auto& t : theirs.sheets) {
        if (sheetNamed(ours, t->name) || sheetNamed(base, t->name)) continue;
        result.edits.steps.push_back(EditStep{next, excel::edit::AddSheet{t->name}});
        for (const excel::Cell& c : t->cells()) {
            CellContent content = excel::cellContent(theirs, *t, c.row(), c.col());
            result.edits.steps.push_back(EditStep{next, excel::edit::SetCell{c.row(), c.col(), std::move(content)}});
        }
        ++next;
    }
    return result;
}

}  // namespace soronea::engine
