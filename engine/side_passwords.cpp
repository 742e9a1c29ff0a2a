#include "engine/side_passwords.h"

#include <utility>

namespace soronea::engine {

std::optional<excel::crypto::Secret> CallerThreadPasswords::passwordFor(const std::string& path, bool wrongBefore) {
    std::unique_lock lock(mutex_);
    question_ = Question{path, wrongBefore};
    answered_ = false;
    changed_.notify_all();
    changed_.wait(lock, [&] { return answered_; });
    answered_ = false;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return std::exchange(answer_, std::nullopt);
}

void CallerThreadPasswords::answerPending() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return question_.has_value(); })) return;
    const Question q = *std::exchange(question_, std::nullopt);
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

}  // namespace soronea::engine
