#pragma once

#include <QString>

#include <optional>

namespace vesperline {

// The question asked before recent moments are forgotten: today's (no `span`), or those of the last
// `span`, a duration already written out. While the app lock holds the deletion back until the user
// unlocks, what is recorded until then goes too, and the question says so. Whichever it is, what the
// screen shows when the user confirms is not kept again until it changes.
QString forgetQuestion(const std::optional<QString>& span, bool locked);

} // namespace vesperline
