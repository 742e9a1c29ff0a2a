#include "engine/open_pair.h"

#include <future>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "excel/workbook_reader.h"

namespace soronea::engine {
namespace {

// The outcome of reading one side, kept until both are done.
struct Read {
    std::unique_ptr<excel::WorkbookData> data;
    std::optional<SideOpenError> error;
};

Read readSide(Side side, const std::string& path) {
    Read r;
    try {
        if (path.empty()) throw excel::OpenError(excel::OpenFailure::NotFound, path, "empty path");
        r.data = excel::readWorkbook(path);
    } catch (const excel::OpenError& e) {
        r.error.emplace(side, e.failure(), e.what());
    } catch (const std::bad_alloc&) {
        r.error.emplace(side, excel::OpenFailure::TooLarge, path + ": out of memory");
    } catch (const std::exception& e) {
        r.error.emplace(side, excel::OpenFailure::Corrupt, path + ": " + e.what());
    }
    return r;
}

}  // namespace

OpenedPair openPair(excel::Application& app, const std::string& path1, const std::string& path2) {
    Read first, second;
    std::future<Read> pending;
    try {
        pending = std::async(std::launch::async, readSide, Side::Two, path2);
    } catch (const std::system_error&) {
        // No thread to be had: one after the other then.
    }
    first = readSide(Side::One, path1);
    second = pending.valid() ? pending.get() : readSide(Side::Two, path2);
    if (first.error) throw *first.error;
    if (second.error) throw *second.error;
    excel::Workbook& workbook1 = app.Workbooks().Add(std::move(first.data));
    excel::Workbook& workbook2 = app.Workbooks().Add(std::move(second.data));
    return {workbook1, workbook2};
}

}  // namespace soronea::engine
