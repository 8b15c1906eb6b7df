// The recorder's heartbeat: whether the frontmost application may be recorded at all, which display
// holds its window, and display by display whether the newest picture is worth keeping now.
#include "Capture/CaptureGeometry.h"
#include "Capture/OwnProgram.h"
#include "Capture/Recorder.h"
#include "Rules/AppCatalog.h"
#include "Rules/FrameGate.h"
#include "Runtime/AppIdentity.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vesperline {

std::string Recorder::contextKey(const std::optional<std::string>& bundleID,
                                 const std::optional<std::string>& title) {
    return bundleID.value_or("?") + contextSeparator + title.value_or("");
}

void Recorder::tick() {
    if (!running_ || holding_) {
        return;
    }
    const double now = services_.clock.uptime();
    const ostrel::Time date = services_.clock.now();
    flushStats(false);
    segments_.closeIdle(date, idleSegmentInterval);

    const std::optional<FrontmostApp> app = services_.frontmost.current();
    // No application in front: nothing is kept until one comes, which wakes the ticks.
    if (!app) {
        lookedAt_.reset();
        rest();
        return;
    }
    // This program's windows, in this process or another: nothing to keep, but nothing private either.
    if (OwnProgram::is(*app, services_.ownPid)) {
        lookedAt_.reset();
        skip(SkipReason::ownApp(), false, now);
        return;
    }
    // Asked of the desktop only when the tick needs it: a still screen does not. An idle time that
    // cannot be read (a server without the screen-saver extension) is no input: taken as input, every
    // blink of a caret would count as something typed.
    std::optional<double> idleSeconds;
    const auto idle = [&] {
        if (!idleSeconds) {
            idleSeconds =
                services_.userIdle.secondsSinceLastInput().value_or(std::numeric_limits<double>::infinity());
        }
        return *idleSeconds;
    };
    // Nothing could be kept while the user types on: the window is read again once the typing
    // pauses, the heartbeat nears, or another application comes to the front.
    if (picturesStillWait(*app, now, idle)) {
        return;
    }
    if (lookStands(*app, now, idle)) {
        if (!changedVisibly()) {
            rest();
            // A picture that came while the ticks began to rest found them awake: it is looked at now.
            if (windowChanges() == lookedAt_->windowChanges) {
                return;
            }
            startTimer();
        } else if (!gateWouldAct(*app, now, idle())) {
            // What changed cannot be kept yet (a clock's hand, an animation kept at the media floor):
            // the window need not be read again to learn that. The ticks stay awake for the moment it
            // can be.
            return;
        }
    }
    lookedAt_.reset();
    const std::optional<SkipReason> reason = judge_.application(*app, config_);
    publishJudgement();
    if (reason) {
        skip(*reason, true, now);
        return;
    }
    const WindowSnapshot window = inspector_.snapshot(app->pid);
    if (const std::optional<SkipReason> titled = judge_.title(window, config_)) {
        skip(*titled, true, now);
        return;
    }
    const std::string context = contextKey(app->bundleID, window.title);
    // The streams blank a window the judge did not let through, so a browser window in front that
    // waits for its verdict (new, or one that left an excluded page) shows no change that would bring
    // a picture to judge it by: it is judged here, and let through once it may be.
    if (policy_.captureImages && judge_.frontWaitsForVerdict(*app)) {
        judgedFront(context, judge_.front(*app, window, config_, now).failure);
        publishJudgement();
    }
    displays_ = services_.displays.displays();
    const std::uint32_t display = CaptureGeometry::displayForWindow(window.frame, displays_);
    if (display != activeDisplay_) {
        activeDisplay_ = display;
        // The single stream follows the frontmost window to its display.
        if (!config_.allDisplays) {
            reconcileStreams(false, false);
        }
    }
    setSkip(frontSkip_ && frontSkip_->first == context ? frontSkip_->second : SkipReason::none());
    if (!policy_.captureImages) {
        captureTextOnly(*app, window, context, activeDisplay_, date, now, idle());
        return;
    }
    lookedAt_ = LookedAt{*app, windowChanges()};
    tickDisplays(*app, window, context, now, date, idle());
}

void Recorder::releasedPictureCame(std::uint32_t display) {
    const auto capturer = capturers_.find(display);
    if (lookAtReleasedPicture_ && capturer != capturers_.end() &&
        capturer->second->latestFilter() == streamFilter()) {
        lookAtReleasedPicture_ = false;
        tick();
    } else {
        wake();
    }
}

bool Recorder::lookStands(const FrontmostApp& app, double now, const std::function<double()>& idle) const {
    if (!lookedAt_ || !policy_.captureImages || lookedAt_->app != app || lastSkip_ != SkipReason::none() ||
        windowChanges() != lookedAt_->windowChanges) {
        return false;
    }
    for (const auto& [display, capturer] : capturers_) {
        // Pictures held while the user types are let go at a tick.
        if (capturer->picturesHeld()) {
            return false;
        }
        const auto state = states_.find(display);
        if (state == states_.end()) {
            continue;
        }
        // A new window settling, or a privacy skip that waits for a tick whose checks pass.
        if (state->second.pendingContext || (state->second.privacySkipAt && !state->second.privacyClearAt)) {
            return false;
        }
        // Any change the user's input made since the last look is kept once the input stops.
        const DisplayCapturer::ChangeState change = capturer->changeState();
        const std::optional<double> lookedAt = state->second.lastCaptureAt;
        if (change.changed && lookedAt && idle() < now - *lookedAt) {
            return false;
        }
    }
    return true;
}

bool Recorder::changedVisibly() const {
    return std::any_of(capturers_.begin(), capturers_.end(), [](const auto& entry) {
        const DisplayCapturer::ChangeState change = entry.second->changeState();
        return change.changed && change.dirtyAccumulated >= ostrel::FrameGate::minimumDirtyFraction;
    });
}

bool Recorder::gateWouldAct(const FrontmostApp& app, double now, double idle) const {
    for (const auto& [display, capturer] : capturers_) {
        const auto state = states_.find(display);
        if (state == states_.end()) {
            return true;
        }
        const ostrel::GateInput input =
            gateInput(state->second, *capturer, display == activeDisplay_, app, now, idle);
        if (ostrel::FrameGate::picturesCanWait(input, policy_, pictureLookahead) ||
            ostrel::FrameGate::shouldCapture(input, policy_)) {
            return true;
        }
    }
    return false;
}

ostrel::GateInput Recorder::gateInput(const DisplayState& state, const DisplayCapturer& capturer,
                                      bool isActive, const FrontmostApp& app, double now, double idle) const {
    // Windows that keep coming and going restart the settle wait at every tick; such a screen
    // is kept as often as a continuously changing one, not never.
    std::optional<double> settlingSince = state.contextChangedAt;
    if (state.firstContextChangeAt) {
        const double unsettledSince =
            std::max(*state.firstContextChangeAt,
                     state.lastCaptureAt.value_or(-std::numeric_limits<double>::infinity()));
        if (now - unsettledSince >= std::max(ostrel::FrameGate::mediaFloor, policy_.heartbeat)) {
            settlingSince = unsettledSince;
        }
    }
    const ostrel::AppCategory category = ostrel::AppCatalog::category(app.bundleID);
    const bool mediaApp = category == ostrel::AppCategory::media || category == ostrel::AppCategory::call;
    const DisplayCapturer::ChangeState change = capturer.changeState();
    bool mediaLike = mediaApp && isActive;
    // A screen that keeps moving while the user gives no input counts as media.
    if (!mediaLike && idle > motionIdle) {
        mediaLike = capturer.isContinuouslyChanging(now);
    }
    ostrel::GateInput input{now,  state.lastCaptureAt, change.changed, change.dirtyAccumulated,
                            idle, settlingSince,       mediaLike};
    // Input goes to the active window: another display's small changes are no typing of the user's.
    input.inputSinceLastCapture = isActive && state.lastCaptureAt && idle < now - *state.lastCaptureAt;
    return input;
}

bool Recorder::picturesStillWait(const FrontmostApp& app, double now,
                                 const std::function<double()>& idle) const {
    if (!lookedAt_ || lookedAt_->app != app || capturers_.empty()) {
        return false;
    }
    for (const auto& [display, capturer] : capturers_) {
        if (!capturer->picturesHeld() || states_.count(display) == 0) {
            return false;
        }
    }
    for (const auto& [display, capturer] : capturers_) {
        const DisplayState& state = states_.at(display);
        ostrel::GateInput input{now, state.lastCaptureAt, false, 0, idle(), state.contextChangedAt, false};
        if (!ostrel::FrameGate::picturesCanWait(input, policy_, pictureLookahead)) {
            return false;
        }
    }
    return true;
}

std::map<std::uint32_t, std::uint64_t> Recorder::windowChanges() const {
    std::map<std::uint32_t, std::uint64_t> changes;
    for (const auto& [display, capturer] : capturers_) {
        changes[display] = capturer->changeState().windowChanges;
    }
    return changes;
}

void Recorder::tickDisplays(const FrontmostApp& app, const WindowSnapshot& window, const std::string& context,
                            double now, ostrel::Time date, double idle) {
    // This tick looks at every picture that came before it.
    lookAtReleasedPicture_ = false;
    for (const auto& [display, capturer] : capturers_) {
        const bool isActive = display == activeDisplay_;
        const std::string label = isActive ? context : "display-" + std::to_string(display);
        const auto existing = states_.find(display);
        DisplayState state = existing == states_.end() ? DisplayState{} : existing->second;
        if (existing != states_.end() && state.privacySkipAt && !state.privacyClearAt) {
            state.privacyClearAt = now; // the privacy checks passed on this tick
        }
        if (state.capturedContext == label) {
            state.pendingContext.reset();
            state.contextChangedAt.reset();
            state.firstContextChangeAt.reset();
        } else if (state.pendingContext != label) {
            // A change keeps the time it was first seen.
            state.pendingContext = label;
            state.contextChangedAt = now;
            if (!state.firstContextChangeAt) {
                state.firstContextChangeAt = now;
            }
        }
        states_[display] = state;
        const ostrel::GateInput input = gateInput(state, *capturer, isActive, app, now, idle);
        // While the user types between heartbeats no picture could be kept: the stream takes none,
        // and what changed shows in the first picture after.
        const bool wasHeld = capturer->picturesHeld();
        const bool hold = ostrel::FrameGate::picturesCanWait(input, policy_, pictureLookahead);
        capturer->holdPictures(hold);
        if (hold || wasHeld) {
            // Let go, the stream takes a picture of all that changed while held: the newest one is
            // older than that and is not judged. Where the gate would keep a change now, that picture
            // is looked at as soon as it comes.
            if (!hold) {
                ostrel::GateInput changed = input;
                changed.changed = true;
                changed.dirtyFraction =
                    std::max(input.dirtyFraction, ostrel::FrameGate::minimumDirtyFraction);
                lookAtReleasedPicture_ =
                    lookAtReleasedPicture_ || ostrel::FrameGate::shouldCapture(changed, policy_);
            }
            continue;
        }
        if (ostrel::FrameGate::shouldCapture(input, policy_)) {
            captureFrame(display, *capturer, isActive, app, window, label, now, date,
                         input.inputSinceLastCapture);
        }
    }
}

} // namespace vesperline
