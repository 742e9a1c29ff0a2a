/*
 * Passes one question at a time from the worker to the answering thread and back, through fields
 * under one mutex.
 */
#include "engine/side_passwords.h"

#include <utility>

namespace soronea::engine {

std::optional<excel::crypto::Secret> CallerThreadPasswords::passwordFor(const std::string& path, bool wrongBefore) {
    std::unique_lock lock(mutex_);
    if (closed_) return std::nullopt;
    question_ = Question{path, wrongBefore};
    answered_ = false;
    changed_.wait(lock, [&] { return answered_ || closed_; });
    // Closed before an answer came; one already given is still delivered after close().
    if (!answered_) return std::nullopt;
    answered_ = false;
    // Rethrows the inner source's exception on the worker, cleared so that the next question
    // starts without it.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return std::exchange(answer_, std::nullopt);
}

void CallerThreadPasswords::answerPending() {
    std::unique_lock lock(mutex_);
    if (!question_) return;
    const Question q = *std::exchange(question_, std::nullopt);
    // The mutex is free while the inner source is asked, so close() can still wake the worker.
    lock.unlock();
    std::optional<excel::crypto::Secret> answer;
    std::exception_ptr failure;
    try {
        answer = inner_.passwordFor(q.path, q.wrongBefore);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    answer_ = std::move(answer);
    failure_ = failure;
    answered_ = true;
    changed_.notify_all();
}

void CallerThreadPasswords::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    question_.reset();
    changed_.notify_all();
}

}  // namespace soronea::engine
