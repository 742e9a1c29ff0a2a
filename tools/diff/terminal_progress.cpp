/*
 * Draws a run's status text and progress as one line on standard error, rewritten in place. The
 * setters store their value before calling draw, so an update dropped by the time limit still
 * shows at the next redraw; finish erases the line, and the destructor calls it too.
 */
#include "tools/diff/terminal_progress.h"

#include <unistd.h>

#include <cstdio>

namespace soronea::tools {

TerminalProgress::TerminalProgress() : enabled_(isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() { finish(); }

void TerminalProgress::setStatusText(const std::string& text) {
    status_ = text;
    draw(false);
}

void TerminalProgress::setProgress(engine::ProgressShare share) {
    width_ = share.in(engine::kProgressSteps);
    draw(false);
}

void TerminalProgress::draw(bool force) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    constexpr int kCells = 30;
    // Integer division rounds down: half of kProgressSteps gives 15 '#' and 15 '.', and the bar
    // fills when width_ reaches kProgressSteps.
    const int full = width_ * kCells / engine::kProgressSteps;
    std::string bar(static_cast<std::size_t>(full), '#');
    bar.resize(kCells, '.');
    std::fprintf(stderr, "\r\033[K%s [%s] %d%%", status_.c_str(), bar.c_str(),
                 width_ * 100 / engine::kProgressSteps);
    std::fflush(stderr);
}

void TerminalProgress::finish() {
    if (!enabled_ || !drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace soronea::tools
