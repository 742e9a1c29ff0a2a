#pragma once
#include <string>

#include "engine/main_window_port.h"

namespace soronea::engine {

// The window of a comparison run without one (command-line tool, benchmarks): no paths
// or lists to read, no bar to move, no events to let through, never stopped.
class HeadlessWindow : public MainWindowPort {
public:
    std::string pathText(Side) const override { return {}; }
    int listRowCount(Side) const override { return 0; }
    std::string listRowText(Side, int) const override { return {}; }
    bool listRowSelected(Side, int) const override { return false; }
    void setStatusText(const std::string&) override {}
    void setProgressWidth(int) override {}
    void processPendingEvents() override {}
    void setRunning(bool) override {}
    bool stopRequested() const override { return false; }
    excel::ApplicationObserver* instanceObserver() const override { return nullptr; }
};

}  // namespace soronea::engine
