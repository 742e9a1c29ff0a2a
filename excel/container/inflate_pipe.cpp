#include "excel/container/inflate_pipe.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace soronea::excel {
namespace {
// A chunk is large enough that handing it over costs nothing next to inflating it; the
// queue is short enough that a sheet part of any size holds only a few of them, and long
// enough that the inflater runs on while the reader waits for a piece being parsed (on a
// busy machine a thread woken waits its turn for a processor).
constexpr std::size_t kChunkBytes = 1u << 20;
constexpr std::size_t kQueuedChunks = 6;
// How much is inflated between letting go of the file's pages read so far.
constexpr std::uint64_t kLetGoEvery = 4u << 20;

struct Quit {};
}  // namespace

InflatePipe::InflatePipe(const Source& source, std::vector<std::string> parts)
    : source_(source), parts_(std::move(parts)) {
    if (parts_.empty()) return;
    if ((thread_ = ReadingThread::take())) {
        try {
            worker_ = std::thread([this] { inflateAll(); });
            return;
        } catch (const std::system_error&) {
            thread_ = ReadingThread();
        }
    }
    inlineZip_ = std::make_unique<ZipArchive>(source_);
}

InflatePipe::~InflatePipe() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void InflatePipe::push(Chunk chunk) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return quit_ || queue_.size() < kQueuedChunks; });
    if (quit_) throw Quit{};
    queue_.push_back(std::move(chunk));
    lock.unlock();
    changed_.notify_all();
}

std::string InflatePipe::spare() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return {};
    std::string s = std::move(spares_.back());
    spares_.pop_back();
    return s;
}

InflatePipe::Chunk InflatePipe::pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !queue_.empty(); });
    Chunk chunk = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return chunk;
}

void InflatePipe::inflateAll() {
    try {
        try {
            ZipArchive zip(source_);
            std::uint64_t sinceLetGo = 0;
            for (const std::string& part : parts_) {
                const auto entry = zip.open(part);
                for (;;) {
                    Chunk chunk;
                    chunk.bytes = spare();
                    chunk.bytes.resize(kChunkBytes);
                    std::size_t got = 0;
                    while (got < kChunkBytes) {
                        const std::size_t n = entry->read(chunk.bytes.data() + got, kChunkBytes - got);
                        if (n == 0) break;
                        got += n;
                    }
                    chunk.bytes.resize(got);
                    const bool last = got < kChunkBytes;
                    if ((sinceLetGo += got) >= kLetGoEvery) {
                        letGoOfPagesRead(source_);
                        sinceLetGo = 0;
                    }
                    if (got > 0) push(std::move(chunk));
                    if (last) break;
                }
                push(Chunk{});
            }
        } catch (const Quit&) {
            throw;
        } catch (...) {
            push(Chunk{{}, std::current_exception()});
        }
    } catch (const Quit&) {
        // the reader has gone: nothing waits for the rest
    }
}

void InflatePipe::nextPart() {
    if (failed_) std::rethrow_exception(failed_);
    while (!currentEnded_) {
        char drop[4096];
        read(drop, sizeof drop);
    }
    ++current_;
    currentEnded_ = current_ > parts_.size();
    front_ = Chunk{};
    frontUsed_ = 0;
    if (inlineZip_ && !currentEnded_) {
        inlineEntry_.reset();
        inlineEntry_ = inlineZip_->open(parts_[current_ - 1]);
    }
}

std::size_t InflatePipe::read(char* out, std::size_t n) {
    // Inflating stopped at a failure: every later read meets it again.
    if (failed_) std::rethrow_exception(failed_);
    if (currentEnded_ || n == 0) return 0;
    if (inlineEntry_) {
        const std::size_t got = inlineEntry_->read(out, n);
        if (got == 0) currentEnded_ = true;
        return got;
    }
    while (frontUsed_ == front_.bytes.size()) {
        if (front_.bytes.capacity() >= kChunkBytes) {
            // Its memory serves a chunk to come: buffers go round instead of being
            // allocated and freed a megabyte at a time on two threads.
            std::lock_guard lock(mutex_);
            if (spares_.size() < kQueuedChunks) spares_.push_back(std::move(front_.bytes));
        }
        front_ = pop();
        frontUsed_ = 0;
        if (front_.failure) {
            failed_ = front_.failure;
            std::rethrow_exception(failed_);
        }
        if (front_.bytes.empty()) {
            currentEnded_ = true;
            return 0;
        }
    }
    const std::size_t k = std::min(n, front_.bytes.size() - frontUsed_);
    std::memcpy(out, front_.bytes.data() + frontUsed_, k);
    frontUsed_ += k;
    return k;
}

}  // namespace soronea::excel
