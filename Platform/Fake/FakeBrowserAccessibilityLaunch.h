#pragma once

#include "Platform/BrowserAccessibilityLaunch.h"

#include <map>
#include <string>
#include <vector>

namespace vesperline::platform {

// Browsers' states kept in memory (`unknown` for one not listed); `enable` turns an available one
// enabled, or fails while `refusal` is set.
class FakeBrowserAccessibilityLaunch final : public BrowserAccessibilityLaunch {
  public:
    std::map<std::string, State> states;
    std::string refusal;
    // The ids `enable` was asked for, in order.
    std::vector<std::string> enabled;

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
    }
};

} // namespace vesperline::platform
