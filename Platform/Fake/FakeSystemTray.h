#pragma once

#include "Platform/SystemTray.h"

namespace vesperline::platform {

// A tray the test starts and stops.
class FakeSystemTray final : public SystemTray {
  public:
    explicit FakeSystemTray(bool present = true) : present_(present) {}

    bool available() override { return present_; }

    // The tray comes or goes, as the desktop would tell.
    void setPresent(bool present) {
        if (present_ != present) {
            present_ = present;
            if (onChange) {
                onChange(present);
            }
        }
    }

  private:
    bool present_;
};

} // namespace vesperline::platform
