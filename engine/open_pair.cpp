#include "engine/open_pair.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

#include "engine/freed_memory.h"
#include "engine/side_passwords.h"
#include "excel/reading_threads.h"
#include "excel/workbook_reader.h"

namespace soronea::engine {
namespace {

std::unique_ptr<excel::WorkbookData> readSide(Side side, const std::string& path, excel::ReadWatch& watch,
                                               excel::PasswordSource& passwords) {
    try {
        if (path.empty()) throw excel::OpenError(excel::OpenFailure::NotFound, path, "empty path");
        return excel::readWorkbook(path, excel::OpenOptions{.passwords = &passwords, .watch = &watch});
    } catch (const excel::OpenError& e) {
        throw SideOpenError(side, e.failure(), e.what());
    }
}

// A side read on a thread of its own while the process's reading threads allow one, else
// on the caller's when its workbook is asked for: pairs read side by side on every core
// then do not start more threads than there are cores.
template <class F>
std::future<std::unique_ptr<excel::WorkbookData>> readOnThread(excel::ReadingThread thread, F f) {
    if (thread) {
        try {
            return std::async(std::launch::async, [f, thread = std::move(thread)]() mutable {
                const excel::ReadingThread counted = std::move(thread);
                return f();
            });
        } catch (const std::system_error&) {
        }
    }
    return std::async(std::launch::deferred, f);
}

std::uint64_t sizeOf(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

// While both sides are read: the bar follows the bytes read of both files, the window's
// events go through every few milliseconds, and a stop it asks for stops both readers.
void watchWhileReading(std::future<std::unique_ptr<excel::WorkbookData>>* reads[2], excel::ReadWatch* watches[2],
                       CallerThreadPasswords* relays[2], const std::uint64_t sizes[2], RunProgress& progress) {
    const std::uint64_t total = sizes[0] + sizes[1];
    int lastStep = 0;
    while (true) {
        for (int k = 0; k < 2; ++k) relays[k]->answerPending();
        bool done = true;
        std::uint64_t bytes = 0;
        for (int k = 0; k < 2; ++k) {
            // The wait is spent on the first side still reading.
            const auto wait = done ? std::chrono::milliseconds(15) : std::chrono::milliseconds(0);
            auto status = reads[k]->wait_for(wait);
            if (status == std::future_status::deferred) {  // read on this thread, now
                reads[k]->wait();
                status = std::future_status::ready;
            }
            done = status == std::future_status::ready && done;
            bytes += std::min(watches[k]->bytes(), sizes[k]);
        }
        if (done) {
            // The comparison's bar starts from nothing.
            if (lastStep > 0) progress.setProgress({});
            return;
        }
        const ProgressShare read{bytes, total};
        const int step = read.in(kProgressSteps);
        if (step > lastStep) {
            progress.setProgress(read);
            lastStep = step;
        }
        progress.processPendingEvents();
        if (progress.stopRequested()) {
            for (auto* w : {watches[0], watches[1]}) w->stop();
            for (int k = 0; k < 2; ++k) relays[k]->close();
            for (auto* r : {reads[0], reads[1]}) r->wait();
            throw OpenStopped();
        }
    }
}

}  // namespace

OpenedPair openPair(excel::Application& app, const std::string& path1, const std::string& path2,
                    RunProgress* progress, RunPasswords* passwords, const std::string& askAs2) {
    // Side by side: a large pair is bound by inflating its parts, and two cores inflate
    // twice as fast. Side one is reported first whatever side two does, as when they were
    // read one after the other. A side's password question comes to this thread.
    SidePasswords passwords1(passwords, Side::One), passwords2(passwords, Side::Two, askAs2);
    CallerThreadPasswords relay1(passwords1), relay2(passwords2);
    excel::ReadingThread thread1 = excel::ReadingThread::take(), thread2 = excel::ReadingThread::take();
    // A side read on this thread asks here itself.
    excel::PasswordSource& ask1 = progress && thread1 ? static_cast<excel::PasswordSource&>(relay1) : passwords1;
    excel::PasswordSource& ask2 = progress && thread2 ? static_cast<excel::PasswordSource&>(relay2) : passwords2;
    excel::ReadWatch watch1, watch2;
    auto first = readOnThread(std::move(thread1), [&] { return readSide(Side::One, path1, watch1, ask1); });
    auto second = readOnThread(std::move(thread2), [&] { return readSide(Side::Two, path2, watch2, ask2); });
    if (progress) {
        std::future<std::unique_ptr<excel::WorkbookData>>* reads[2] = {&first, &second};
        excel::ReadWatch* watches[2] = {&watch1, &watch2};
        CallerThreadPasswords* relays[2] = {&relay1, &relay2};
        const std::uint64_t sizes[2] = {sizeOf(path1), sizeOf(path2)};
        watchWhileReading(reads, watches, relays, sizes, *progress);
    }
    std::unique_ptr<excel::WorkbookData> one;
    std::exception_ptr firstFailure;
    try {
        one = first.get();
    } catch (...) {
        firstFailure = std::current_exception();
    }
    std::unique_ptr<excel::WorkbookData> two;
    try {
        two = second.get();
    } catch (...) {
        if (!firstFailure) throw;
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
    releaseFreedMemory();
    excel::Workbook& workbook1 = app.Workbooks().Add(std::move(one));
    excel::Workbook& workbook2 = app.Workbooks().Add(std::move(two));
    return {workbook1, workbook2};
}

}  // namespace soronea::engine
