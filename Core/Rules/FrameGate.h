#pragma once

#include "Rules/CapturePolicy.h"
#include "Rules/GateInput.h"
#include "Rules/PictureComparison.h"

#include <optional>

namespace ostrel::FrameGate {

// Smallest changed share of a display that counts as a visible change.
inline constexpr double minimumDirtyFraction = 0.003;
// Shortest spacing between saves of a screen that changes all the time (media, calls).
inline constexpr double mediaFloor = 180;
// Largest changed share, below it, in which a repeat may differ from the last kept picture.
inline constexpr double duplicateDirtLimit = 0.01;

// Whether the latest frame of a display is worth saving now. Reads only `minInterval` and `heartbeat`
// of the policy. A comparison with a value that is not a number fails.
bool shouldCapture(const GateInput& input, const CapturePolicy& policy);

// Whether `shouldCapture` keeps nothing however the screen changes until the user pauses or
// `lookahead` seconds pass: the user is giving input, so only the heartbeat keeps a picture, and it is
// further away than that; no new window waits to settle. Meanwhile no picture need be taken: what
// changes shows in the first one after.
bool picturesCanWait(const GateInput& input, const CapturePolicy& policy, double lookahead);

// Whether a picture adds nothing over the last kept one: its hash differs in at most one bit, it brings
// no new line of text and less than 1 % of it as stored changed. A picture read by recognition that
// changed at all since the user last gave input is no repeat: the change may be what was typed (a line
// in a terminal changes a sliver of the screen and no bit of the hash). Without input the same change
// is a blinking caret, a clock or a spinner. Without a kept hash to compare with, never a repeat.
bool isDuplicate(const PictureComparison& comparison);

} // namespace ostrel::FrameGate
