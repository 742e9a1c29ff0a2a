#include "engine/open_pair.h"

#include <exception>
#include <future>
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
    // Side by side: a large pair is bound by inflating its parts, and two cores inflate
    // twice as fast. Side one is reported first whatever side two does, as when they were
    // read one after the other.
    auto second = std::async(std::launch::async, [&path2] { return readSide(Side::Two, path2); });
    std::unique_ptr<excel::WorkbookData> first;
    std::exception_ptr firstFailure;
    try {
        first = readSide(Side::One, path1);
    } catch (...) {
        firstFailure = std::current_exception();
    }
    std::unique_ptr<excel::WorkbookData> other;
    try {
        other = second.get();
    } catch (...) {
        if (!firstFailure) throw;
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
    excel::Workbook& workbook1 = app.Workbooks().Add(std::move(first));
    excel::Workbook& workbook2 = app.Workbooks().Add(std::move(other));
    return {workbook1, workbook2};
}

}  // namespace soronea::engine
