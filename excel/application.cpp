/*
 * Serves the automation object model from workbooks held in memory. An Application owns its
 * workbooks, and each Workbook owns its data and the Worksheet objects over it; ranges and
 * worksheets hold only references, so they end with the workbook. Positions count from 1, and the
 * observer, if there is one, hears of showing, activating and closing.
 */
#include "excel/application.h"

#include <algorithm>
#include <stdexcept>

#include "excel/workbook_reader.h"

namespace soronea::excel {

// Resolves the font once, at construction; a later change to the cell doesn't show here, whereas
// InteriorProperties looks up the colour on each call.
FontProperties::FontProperties(const Worksheet& sheet, std::uint32_t row, std::uint32_t col)
    : font_(sheet.Parent().data().font(sheet.data(), row, col)) {}

Rgb InteriorProperties::Color() const {
    return sheet_.Parent().data().fill(sheet_.data(), row_, col_).value_or(kWhite);
}

void InteriorProperties::SetColor(Rgb color) { sheet_.data().paint(row_, col_, color); }

Value CellRange::Value() const { return sheet_.Parent().data().value(sheet_.data(), row_, col_); }

UsedRangeInfo Worksheet::UsedRange() const {
    const Extent& e = sheet_.extent();
    if (e.empty) return UsedRangeInfo{};
    // Both ends count: rows 3 to 10 make 8.
    return UsedRangeInfo{e.firstRow, e.firstCol, std::int64_t(e.lastRow) - e.firstRow + 1,
                         std::int64_t(e.lastCol) - e.firstCol + 1};
}

CellRange Worksheet::Cells(std::int64_t row, std::int64_t col) {
    // Checked while still 64 bits wide; narrowed first, 4294967297 would pass as 1.
    if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols) throw std::out_of_range("cell outside the grid");
    return CellRange(*this, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
}

Worksheet& SheetCollection::Item(int index) {
    if (index < 1 || index > Count()) throw std::out_of_range("no sheet at position " + std::to_string(index));
    return *items_[static_cast<std::size_t>(index - 1)];
}

Workbook::Workbook(Application& app, std::unique_ptr<WorkbookData> data) : app_(app), data_(std::move(data)) {
    int i = 1;
    // Worksheets are made once, so a sheet added to the data later gets none.
    for (auto& s : data_->sheets) sheets_.items_.push_back(std::make_unique<Worksheet>(*this, *s, i++));
}

std::string Workbook::Name() const {
    const auto slash = data_->path.find_last_of('/');
    return slash == std::string::npos ? data_->path : data_->path.substr(slash + 1);
}

void Workbook::Activate() {
    app_.active_ = this;
    if (app_.observer_) app_.observer_->workbookActivated(*this);
}

void Workbook::Close(bool /*saveChanges*/) {
    // The order matters: the observer needs a live workbook, and active_ must be cleared before
    // removal or it would dangle. Nothing may touch a member after remove.
    if (app_.observer_) app_.observer_->workbookClosing(*this);
    if (app_.active_ == this) app_.active_ = nullptr;
    app_.workbooks_.remove(*this);  // destroys *this
}

// If reading throws, the collection is unchanged.
Workbook& WorkbookCollection::Open(const std::string& path) { return Add(readWorkbook(path)); }

Workbook& WorkbookCollection::Add(std::unique_ptr<WorkbookData> data) {
    items_.push_back(std::make_unique<Workbook>(app_, std::move(data)));
    return *items_.back();
}

Workbook& WorkbookCollection::Item(int index) {
    if (index < 1 || index > Count()) throw std::out_of_range("no workbook at position " + std::to_string(index));
    return *items_[static_cast<std::size_t>(index - 1)];
}

void WorkbookCollection::remove(Workbook& wb) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == &wb; });
    if (it != items_.end()) items_.erase(it);
}

std::shared_ptr<Application> Application::Create(ApplicationObserver* observer) {
    // The constructor is private, which rules out make_shared; shared ownership is needed for
    // shared_from_this in SetVisible.
    return std::shared_ptr<Application>(new Application(observer));
}

void Application::SetVisible(bool visible) {
    // Only the change from hidden to visible is reported; showing a visible instance again is
    // silent.
    const bool becameVisible = visible && !visible_;
    visible_ = visible;
    if (becameVisible && observer_) observer_->applicationShown(shared_from_this());
}

}  // namespace soronea::excel
