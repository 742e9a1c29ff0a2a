/*
 * Gives git two views of workbooks. printTextconv reads one workbook and prints its cells as
 * lines, so that git can diff the text itself; runGitDiff picks the two file names out of git's
 * arguments and lets compareWorkbooks write the report. The first reports failure through its
 * result, the second returns 0 on each path.
 */
#include "tools/diff/textconv.h"

#include "engine/difference_texts.h"
#include "engine/status_texts.h"
#include "engine/terminal_text.h"
#include "excel/cell_reference.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tools/diff/compare_workbooks.h"

namespace soronea::tools {

using engine::terminalText;

int printTextconv(const std::string& path, std::FILE* out, std::FILE* errors) {
    std::unique_ptr<excel::WorkbookData> book;
    try {
        book = excel::readWorkbook(path);
    } catch (const excel::OpenError& e) {
        std::fprintf(errors, "%s\n", engine::openFailedText(engine::Side::One, e.failure()).c_str());
        return kTrouble;
    }
    std::string text;
    for (const auto& sheet : book->sheets) {
        text += "== " + terminalText(sheet->name) + " ==\n";
        for (const excel::Cell& c : sheet->cells()) {
            using engine::CriterionId;
            const engine::CellTexts t = engine::cellTexts(*book, *sheet, c.row(), c.col());
            const std::string value = t[CriterionId::Value].value_or("");
            // An empty cell with a format other than 0 still gets its line, so a change of
            // formatting alone shows up in the diff.
            if (value.empty() && c.kind() == excel::ValueKind::Empty && c.format() == 0) continue;
            text += excel::cellReference(c.row(), c.col()) + ": \"" + terminalText(value) + "\" (" +
                    terminalText(t[CriterionId::Font].value_or("（混在）")) + " " +
                    t[CriterionId::Size].value_or("（混在）") +
                    (t[CriterionId::Bold] == std::optional<std::string>("True") ? " 太字" : "") + ")\n";
            // Written out past 64 KiB, so that a large workbook's text is not held whole; the rest
            // follows after the loops.
            if (text.size() > (1u << 16)) {
                std::fwrite(text.data(), 1, text.size(), out);
                text.clear();
            }
        }
    }
    std::fwrite(text.data(), 1, text.size(), out);
    return std::fflush(out) == 0 ? kSame : kTrouble;
}

int runGitDiff(const std::vector<std::string>& args, std::FILE* out) {
    // The caller must pass at least five arguments, as no size is checked here; the hex and mode
    // fields are passed over.
    const std::string& path = args[0];
    const std::string& oldFile = args[1];
    const std::string& newFile = args[4];
    std::fprintf(out, "soronea-diff %s\n", terminalText(path).c_str());
    // git names /dev/null for the side that does not exist, so there is no second workbook to
    // compare.
    if (oldFile == "/dev/null" || newFile == "/dev/null") {
        std::fprintf(out, "%s\n", oldFile == "/dev/null" ? "ファイルが追加されました" : "ファイルが削除されました");
        std::fflush(out);
        return 0;
    }
    DiffOptions o;
    o.files = {oldFile, newFile};
    // Trouble is reported where git shows the diff; a non-zero exit would stop git diff.
    compareWorkbooks(o, out, out);
    std::fflush(out);
    return 0;
}

}  // namespace soronea::tools
