#include "engine/open_pair.h"

#include <memory>

#include "excel/workbook_reader.h"

namespace soronea::engine {
namespace {

std::unique_ptr<excel::WorkbookData> readSide(Side side, const std::string& path) {
    try {
        if (path.empty()) throw excel::OpenError(excel::OpenFailure::NotFound, path, "empty path");
        return excel::readWorkbook(path);
    } catch (const excel::OpenError& e) {
        throw SideOpenError(side, e.failure(), e.what());
    }
}

}  // namespace

OpenedPair openPair(excel::Application& app, const std::string& path1, const std::string& path2) {
    // One after the other: the readers use threads of their own, and reading both at once
    // would hold both files' parse buffers at the same moment.
    excel::Workbook& workbook1 = app.Workbooks().Add(readSide(Side::One, path1));
    excel::Workbook& workbook2 = app.Workbooks().Add(readSide(Side::Two, path2));
    return {workbook1, workbook2};
}

}  // namespace soronea::engine
