#pragma once

#include "Platform/BrowserAccessibilityLaunch.h"

#include <map>
#include <string>
#include <vector>

namespace vesperline::platform {

// Browsers' states kept in memory (`unknown` for one not listed); `enable` turns an available one
// enabled and records a copy made, `undo` takes it back; both fail while `refusal` is set.
class FakeBrowserAccessibilityLaunch final : public BrowserAccessibilityLaunch {
  public:
    std::map<std::string, State> states;
    std::string refusal;
    // The ids `enable` was asked for, in order.
    std::vector<std::string> enabled;
    // The changes made and not undone, and the ids `undo` was asked for, in order.
    std::vector<Change> made;
    std::vector<std::string> undone;

    State state(const std::string& applicationID) override {
        const auto found = states.find(applicationID);
        return found == states.end() ? State::unknown : found->second;
    }
    void enable(const std::string& applicationID) override {
        enabled.push_back(applicationID);
        if (!refusal.empty()) {
            throw BrowserAccessibilityLaunchError(refusal);
        }
        states[applicationID] = State::enabled;
        made.push_back(
            {applicationID, "/home/someone/.local/share/applications/" + applicationID + ".desktop", true});
    }
    std::vector<Change> changes() override { return made; }
    void undo(const std::string& applicationID) override {
        undone.push_back(applicationID);
        if (!refusal.empty()) {
            throw BrowserAccessibilityLaunchError(refusal);
        }
        std::erase_if(made, [&](const Change& change) { return change.applicationID == applicationID; });
        states[applicationID] = State::available;
    }
};

} // namespace vesperline::platform
