#pragma once
#include <optional>
#include <string>

#include "engine/side.h"
#include "excel/crypto/secret.h"

namespace soronea::engine {

// What a comparison run tells and asks whoever started it while it goes: the main window
// implements it; tools and benchmarks use NoProgress. Texts are UTF-8.
class RunProgress {
public:
    virtual ~RunProgress() = default;

    virtual void setStatusText(const std::string& text) = 0;
    // The progress bar's width in twips, 0 to kProgressFullWidth.
    virtual void setProgressWidth(int twips) = 0;
    // Lets the window system process its pending events once.
    virtual void processPendingEvents() = 0;
    // True once the run is to stop at its next progress point (the window was closed).
    virtual bool stopRequested() const = 0;
    // The password of the protected workbook at `path`, side `side`; `wrongBefore`: the one
    // given last did not open it. Empty: none (the workbook stays closed). May throw
    // excel::OpenError to give up with that reason. Asked on the thread that started the
    // run or the list load.
    virtual std::optional<excel::crypto::Secret> passwordFor(const std::string& /*path*/, Side /*side*/,
                                                             bool /*wrongBefore*/) {
        return std::nullopt;
    }
};

constexpr int kProgressFullWidth = 1665;

// A run nobody watches: no status line, no bar, no events to let through, never stopped.
class NoProgress : public RunProgress {
public:
    void setStatusText(const std::string&) override {}
    void setProgressWidth(int) override {}
    void processPendingEvents() override {}
    bool stopRequested() const override { return false; }
};

}  // namespace soronea::engine
