#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/main_window_port.h"
#include "excel/application.h"

namespace soronea::test {

// The main window as the engine sees it, recording what the engine does to it.
class FakeMainWindow : public engine::MainWindowPort {
public:
    std::string paths[2];
    std::vector<std::string> rows[2];
    std::vector<bool> selected[2];

    std::vector<std::string> statuses;
    std::vector<int> widths;
    std::vector<bool> running;
    int eventRounds = 0;
    // Everything in order: "status:...", "width:N", "events", "running:0/1".
    std::vector<std::string> log;
    bool stop = false;
    excel::ApplicationObserver* observer = nullptr;
    // Runs inside processPendingEvents, as a user's action would.
    std::function<void(int round)> onEvents;

    void setList(engine::Side side, std::vector<std::string> names, std::vector<int> selectedRows = {}) {
        auto& r = rows[index(side)];
        r = std::move(names);
        auto& s = selected[index(side)];
        s.assign(r.size(), false);
        for (int i : selectedRows) s.at(static_cast<std::size_t>(i)) = true;
    }
    void setPath(engine::Side side, std::string path) { paths[index(side)] = std::move(path); }

    std::string pathText(engine::Side side) const override { return paths[index(side)]; }
    int listRowCount(engine::Side side) const override { return static_cast<int>(rows[index(side)].size()); }
    std::string listRowText(engine::Side side, int row) const override {
        return rows[index(side)].at(static_cast<std::size_t>(row));
    }
    bool listRowSelected(engine::Side side, int row) const override {
        return selected[index(side)].at(static_cast<std::size_t>(row));
    }
    void setStatusText(const std::string& text) override {
        statuses.push_back(text);
        log.push_back("status:" + text);
    }
    void setProgressWidth(int twips) override {
        widths.push_back(twips);
        log.push_back("width:" + std::to_string(twips));
    }
    void processPendingEvents() override {
        ++eventRounds;
        log.push_back("events");
        if (onEvents) onEvents(eventRounds);
    }
    void setRunning(bool on) override {
        running.push_back(on);
        log.push_back(on ? "running:1" : "running:0");
    }
    bool stopRequested() const override { return stop; }
    excel::ApplicationObserver* instanceObserver() const override { return observer; }

private:
    static std::size_t index(engine::Side side) { return side == engine::Side::One ? 0 : 1; }
};

// Keeps what a viewer would be shown.
class RecordingObserver : public excel::ApplicationObserver {
public:
    std::vector<std::shared_ptr<excel::Application>> shown;
    std::vector<std::string> events;  // "shown", "activated:NAME", "closing:NAME"

    void applicationShown(const std::shared_ptr<excel::Application>& app) override {
        shown.push_back(app);
        events.push_back("shown");
    }
    void workbookActivated(excel::Workbook& workbook) override { events.push_back("activated:" + workbook.Name()); }
    void workbookClosing(excel::Workbook& workbook) override { events.push_back("closing:" + workbook.Name()); }
};

}  // namespace soronea::test
