#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "excel/crypto/secret.h"
#include "excel/sheet.h"
#include "excel/source_stamp.h"
#include "excel/string_pool.h"
#include "excel/style.h"

namespace soronea::excel {

enum class FileFormat { Xlsx, Xlsb, Xls, Csv, Ods, Fods, Xml2003 };

// The font of a cell as the comparison sees it; an attribute is empty when it
// varies between the runs of the cell's rich text. The name is the style table's or
// the rich text's own, not a copy (a name seldom fits a string's inline room, and every
// cell of a sheet is asked): it lives as long as the workbook's styles and strings do.
struct EffectiveFont {
    std::optional<std::string_view> name;
    std::optional<double> size;
    std::optional<bool> bold;
};

// A workbook as read from its file: what every reader fills.
class WorkbookData {
public:
    std::string path;
    FileFormat format = FileFormat::Xlsx;
    SourceStamp stamp;  // the file at `path` as it was read
    bool date1904 = false;  // serials are kept in the 1900 system whatever the file uses
    StyleTable styles;
    StringPool strings;
    std::vector<std::unique_ptr<Sheet>> sheets;
    // The password the file was opened with, for a painted copy protected alike; empty
    // for a file that was not protected or opened with the office suite's built-in one.
    std::shared_ptr<const crypto::Secret> password;

    Sheet& addSheet(std::string name, SheetKind kind = SheetKind::Worksheet);

    Value value(const Sheet& sheet, std::uint32_t row, std::uint32_t col) const;
    Value value(const Cell& cell) const;
    EffectiveFont font(const Sheet& sheet, std::uint32_t row, std::uint32_t col) const;
    // The same for a cell present in the sheet, without looking it up again.
    EffectiveFont font(const Cell& cell) const;
    // The background: painted colour, else the format's fill, else none.
    std::optional<Rgb> fill(const Sheet& sheet, std::uint32_t row, std::uint32_t col) const;
};

}  // namespace soronea::excel
