#pragma once
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "engine/comparison_request.h"
#include "engine/run_comparison.h"
#include "engine/side.h"
#include "excel/application.h"

namespace soronea::test {

// The main window as the engine sees it: the paths and lists a run's request is made of,
// and the progress it is told, recorded.
class FakeMainWindow : public engine::RunProgress, public engine::RunPasswords {
public:
    std::string paths[2];
    std::vector<std::string> rows[2];
    std::vector<bool> selected[2];

    std::vector<std::string> statuses;
    std::vector<int> widths;
    int eventRounds = 0;
    // Everything in order: "status:...", "width:N", "events".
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

    std::string pathText(engine::Side side) const { return paths[index(side)]; }

    // As the window asks: the selected rows of each list, row r showing sheet r + 1.
    engine::ComparisonRequest request() const {
        std::vector<engine::ListedSheet> chosen[2];
        for (std::size_t side = 0; side < 2; ++side)
            for (std::size_t r = 0; r < rows[side].size(); ++r)
                if (selected[side][r]) chosen[side].push_back({static_cast<int>(r) + 1, rows[side][r]});
        engine::ComparisonRequest request{paths[0], paths[1], engine::pairBySelectionOrder(chosen[0], chosen[1])};
        request.checkListedNames = true;
        return request;
    }

    void setStatusText(const std::string& text) override {
        statuses.push_back(text);
        log.push_back("status:" + text);
    }
    // The bar's width in twips, as the main window's is.
    void setProgress(engine::ProgressShare share) override {
        const int twips = share.in(engine::kProgressSteps);
        widths.push_back(twips);
        log.push_back("width:" + std::to_string(twips));
    }
    void processPendingEvents() override {
        ++eventRounds;
        log.push_back("events");
        if (onEvents) onEvents(eventRounds);
    }
    bool stopRequested() const override { return stop; }

    // Answers password questions from `passwordsOf` the file name, else from `passwords`,
    // front first; records each question as "side:file name:wrong|first" and whether it
    // came on the thread that made the window.
    std::deque<std::string> passwords;
    std::map<std::string, std::deque<std::string>> passwordsOf;
    std::vector<std::string> passwordQuestions;
    bool passwordAskedOffThread = false;
    std::optional<excel::crypto::Secret> passwordFor(const std::string& path, engine::Side side,
                                                     bool wrongBefore) override {
        if (std::this_thread::get_id() != madeOn_) passwordAskedOffThread = true;
        const std::string name = std::filesystem::path(path).filename().string();
        passwordQuestions.push_back(std::to_string(engine::number(side)) + ":" + name + ":" +
                                    (wrongBefore ? "wrong" : "first"));
        auto& answers = passwordsOf.count(name) ? passwordsOf[name] : passwords;
        if (answers.empty()) return std::nullopt;
        excel::crypto::Secret s(answers.front());
        answers.pop_front();
        return s;
    }

private:
    static std::size_t index(engine::Side side) { return side == engine::Side::One ? 0 : 1; }
    std::thread::id madeOn_ = std::this_thread::get_id();
};

// A run over the window's request, shown to its observer.
inline engine::RunResult runComparison(FakeMainWindow& window, const engine::ComparisonSettings& settings) {
    return engine::RunComparison(window.request(), settings, window, {.shownTo = window.observer}, &window);
}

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
