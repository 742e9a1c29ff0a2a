#pragma once
#include <string>

#include "engine/side.h"

namespace soronea::excel {
class ApplicationObserver;
}

namespace soronea::engine {

// What the engine needs of the main window. The window implements it; engine tests
// use a fake. Texts are UTF-8.
class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;

    virtual std::string pathText(Side side) const = 0;
    virtual int listRowCount(Side side) const = 0;
    virtual std::string listRowText(Side side, int row) const = 0;  // rows from 0
    virtual bool listRowSelected(Side side, int row) const = 0;

    virtual void setStatusText(const std::string& text) = 0;
    // The progress bar's width in twips, 0 to 1665.
    virtual void setProgressWidth(int twips) = 0;
    // Lets the window system process its pending events once.
    virtual void processPendingEvents() = 0;

    // A run in progress: the window disables its commands while true.
    virtual void setRunning(bool running) = 0;
    // The window was closed during a run: the run stops at its next progress point.
    virtual bool stopRequested() const = 0;
    // Who is told when a run's instance is shown (the viewer); may be null.
    virtual excel::ApplicationObserver* instanceObserver() const = 0;
};

constexpr int kProgressFullWidth = 1665;

}  // namespace soronea::engine
