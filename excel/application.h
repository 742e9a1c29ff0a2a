#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "excel/value.h"
#include "excel/workbook_data.h"

// The automation facade: the operations the comparison relies on, served from our own
// in-memory workbooks. Names follow the office suite's object model.
namespace soronea::excel {

class Application;
class Workbook;
class Worksheet;

// Told when an instance is shown, a workbook is brought forward, and a workbook is
// closed (before it is destroyed). The viewer implements it.
class ApplicationObserver {
public:
    virtual ~ApplicationObserver() = default;
    virtual void applicationShown(const std::shared_ptr<Application>& app) = 0;
    virtual void workbookActivated(Workbook& workbook) = 0;
    virtual void workbookClosing(Workbook& workbook) = 0;
};

// UsedRange: first row and column and the counts. An empty sheet reports A1, one by
// one, as the office suite does.
struct UsedRangeInfo {
    std::int64_t Row = 1;
    std::int64_t Column = 1;
    std::int64_t RowsCount = 1;
    std::int64_t ColumnsCount = 1;
};

class FontProperties {
public:
    FontProperties(const Worksheet& sheet, std::uint32_t row, std::uint32_t col);
    // Empty when the attribute varies inside the cell's text.
    std::optional<double> Size() const { return font_.size; }
    std::optional<bool> Bold() const { return font_.bold; }
    std::optional<std::string> Name() const {
        return font_.name ? std::optional<std::string>(*font_.name) : std::nullopt;
    }

private:
    EffectiveFont font_;
};

class InteriorProperties {
public:
    InteriorProperties(Worksheet& sheet, std::uint32_t row, std::uint32_t col) : sheet_(sheet), row_(row), col_(col) {}
    // The background colour; white (16777215) for an unfilled cell, as the office suite reports.
    Rgb Color() const;
    void SetColor(Rgb color);

private:
    Worksheet& sheet_;
    std::uint32_t row_, col_;
};

// Cells(row, column): a one-cell range.
class CellRange {
public:
    CellRange(Worksheet& sheet, std::uint32_t row, std::uint32_t col) : sheet_(sheet), row_(row), col_(col) {}
    excel::Value Value() const;
    FontProperties Font() const { return FontProperties(sheet_, row_, col_); }
    InteriorProperties Interior() const { return InteriorProperties(sheet_, row_, col_); }

private:
    Worksheet& sheet_;
    std::uint32_t row_, col_;
};

class Worksheet {
public:
    Worksheet(Workbook& workbook, Sheet& sheet, int index) : workbook_(workbook), sheet_(sheet), index_(index) {}
    const std::string& Name() const { return sheet_.name; }
    UsedRangeInfo UsedRange() const;
    // Throws std::out_of_range outside the grid.
    CellRange Cells(std::int64_t row, std::int64_t col);
    int Index() const { return index_; }  // 1-based position in the workbook
    Workbook& Parent() const { return workbook_; }
    Sheet& data() { return sheet_; }
    const Sheet& data() const { return sheet_; }

private:
    Workbook& workbook_;
    Sheet& sheet_;
    int index_;
};

class SheetCollection {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // 1-based; throws std::out_of_range for a position outside the collection.
    Worksheet& Item(int index);

private:
    friend class Workbook;
    std::vector<std::unique_ptr<Worksheet>> items_;
};

class Workbook {
public:
    Workbook(Application& app, std::unique_ptr<WorkbookData> data);
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    SheetCollection& Sheets() { return sheets_; }
    std::string Name() const;  // the file name without its folder
    const std::string& FullName() const { return data_->path; }
    void Activate();
    // Closes the workbook and destroys it: references to it end here. Soronea never
    // writes a file it opened, so saveChanges only says what the caller intends.
    void Close(bool saveChanges = false);
    Application& Parent() const { return app_; }
    WorkbookData& data() { return *data_; }
    const WorkbookData& data() const { return *data_; }

private:
    Application& app_;
    std::unique_ptr<WorkbookData> data_;
    SheetCollection sheets_;
};

class WorkbookCollection {
public:
    explicit WorkbookCollection(Application& app) : app_(app) {}
    // Reads the file; throws OpenError saying why it cannot be opened.
    Workbook& Open(const std::string& path);
    // A workbook already read, e.g. by a test.
    Workbook& Add(std::unique_ptr<WorkbookData> data);
    int Count() const { return static_cast<int>(items_.size()); }
    Workbook& Item(int index);  // 1-based

private:
    friend class Workbook;
    void remove(Workbook& wb);
    Application& app_;
    std::vector<std::unique_ptr<Workbook>> items_;
};

class Application : public std::enable_shared_from_this<Application> {
public:
    // "Start an instance": a new, hidden application.
    static std::shared_ptr<Application> Create(ApplicationObserver* observer = nullptr);

    WorkbookCollection& Workbooks() { return workbooks_; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    Workbook* ActiveWorkbook() const { return active_; }
    ApplicationObserver* observer() const { return observer_; }
    // Who is told from now on: a run that told its own thread's stand-in hands the
    // instance over to the one it stood in for once it ends.
    void setObserver(ApplicationObserver* observer) { observer_ = observer; }

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    friend class Workbook;
    explicit Application(ApplicationObserver* observer) : workbooks_(*this), observer_(observer) {}
    WorkbookCollection workbooks_;
    ApplicationObserver* observer_;
    bool visible_ = false;
    Workbook* active_ = nullptr;
};

}  // namespace soronea::excel
