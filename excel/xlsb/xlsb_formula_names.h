#pragma once
#include <string>
#include <vector>

#include "excel/formula_tokens.h"
#include "excel/xlsb/xlsb_parts.h"

namespace soronea::excel::xlsb {

// What the formulas of a binary workbook name outside their cells, from its workbook
// part: the books of 3-D references (BrtSupSelf, BrtSupSame, BrtSupBookSrc with its
// BrtSupTabs, BrtSupAddin), the sheets they span (BrtExternSheet), and the defined names
// (BrtName), among them the newer functions a formula calls by name.
class XlsbFormulaNames {
public:
    XlsbFormulaNames(Bytes workbookPart, const std::string& path, const std::string& partName);
    TokenNames tokenNames(const std::vector<std::string>& sheets) const;

private:
    struct Book {
        bool self = false;
        std::vector<std::string> sheets;
        std::uint32_t number = 0;  // its [n] among the other books
    };
    struct Xti {
        std::uint32_t book, first, last;
    };
    std::vector<Book> books_;
    std::vector<Xti> xtis_;
    std::vector<std::string> names_;
};

}  // namespace soronea::excel::xlsb
