#include "engine/open_pair.h"

#include <exception>
#include <future>
#include <memory>

#include "engine/side_passwords.h"
#include "excel/workbook_reader.h"

namespace soronea::engine {
namespace {

std::unique_ptr<excel::WorkbookData> readSide(Side side, const std::string& path, excel::PasswordSource& passwords) {
    try {
        if (path.empty()) throw excel::OpenError(excel::OpenFailure::NotFound, path, "empty path");
        return excel::readWorkbook(path, excel::OpenOptions{&passwords});
    } catch (const excel::OpenError& e) {
        throw SideOpenError(side, e.failure(), e.what());
    }
}

}  // namespace

OpenedPair openPair(excel::Application& app, const std::string& path1, const std::string& path2,
                    RunProgress* progress, const std::string& askAs2) {
    SidePasswords passwords1(progress, Side::One);
    SidePasswords passwords2(progress, Side::Two, askAs2);
    CallerThreadPasswords relay2(passwords2);
    // Side by side: a large pair is bound by inflating its parts, and two cores inflate
    // twice as fast. Side one is reported first whatever side two does, as when they were
    // read one after the other.
    auto second = std::async(std::launch::async, [&] { return readSide(Side::Two, path2, relay2); });
    std::unique_ptr<excel::WorkbookData> first;
    std::exception_ptr firstFailure;
    try {
        first = readSide(Side::One, path1, passwords1);
    } catch (...) {
        firstFailure = std::current_exception();
    }
    std::unique_ptr<excel::WorkbookData> other;
    try {
        other = relay2.serveUntil(second);
    } catch (...) {
        if (!firstFailure) throw;
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
    excel::Workbook& workbook1 = app.Workbooks().Add(std::move(first));
    excel::Workbook& workbook2 = app.Workbooks().Add(std::move(other));
    return {workbook1, workbook2};
}

}  // namespace soronea::engine
