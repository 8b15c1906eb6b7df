#pragma once

#include "Capture/FrontmostApp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesperline::OwnProgram {

// Whether an application is this program, in this process or in another one (a second instance that
// tells why it cannot start, one of another login): its process runs this program's executable, or
// its window offers this program's desktop-file id or window class in any letter case. Nothing of
// this program is ever kept, whichever process shows it.
bool is(const std::optional<std::string>& appID, const std::vector<std::string>& otherIDs,
        bool runsThisProgram);
// The same for the frontmost application; `ownPid` is this process.
bool is(const FrontmostApp& app, std::int32_t ownPid);

} // namespace vesperline::OwnProgram
