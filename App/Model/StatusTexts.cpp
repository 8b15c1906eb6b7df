/*
 * Turns recorder, pause and saving state into the translated lines the app model shows. status
 * gives the main line from the recorder's kind, and pause gives the pause line. skip takes that
 * pause line as its first argument and returns it ahead of anything else, so callers compute pause
 * before skip. Every string goes through one translation context.
 */
#include "Model/StatusTexts.h"

#include "Model/AppModel.h"

#include <QCoreApplication>

namespace vesperline::StatusTexts {

namespace {

// Translates under the single "StatusTexts" context, with no disambiguation or plural form.
QString text(const char* source) {
    return QCoreApplication::translate("StatusTexts", source);
}

} // namespace

// While recording, a saving failure that momentsAreNotSaved accepts outranks the text-only and
// plain recording lines. A stopped recorder reads as starting once onboarding is complete, and as
// needing setup before that.
QString status(const RecorderStatus& status, bool onboardingCompleted, SavingIssue saving) {
    switch (status.kind) {
    case RecorderStatus::Kind::recording:
        if (momentsAreNotSaved(saving)) {
            return text("Moments are not being saved");
        }
        return status.textOnly ? text("Recording text only") : text("Recording");
    case RecorderStatus::Kind::stopped:
        return onboardingCompleted ? text("Starting…") : text("Setup needed");
    case RecorderStatus::Kind::paused:
        return text("Paused");
    case RecorderStatus::Kind::locked:
        return text("Waiting (screen locked)");
    case RecorderStatus::Kind::asleep:
        return text("Waiting (display asleep)");
    case RecorderStatus::Kind::needsPermission:
        // No permission to grant on this desktop: the session's screen is readable or it is not.
        return text("Screen cannot be read");
    }
    // Reached only for a kind outside the enum, and gives an empty text.
    return {};
}

std::optional<QString> pause(std::optional<ostrel::Time> pausedUntil, ostrel::Time now,
                             const Format& format) {
    // Gives no line without an end, or when the end is not after now, so an end equal to now
    // already gives none.
    if (!pausedUntil || !(*pausedUntil > now)) {
        return std::nullopt;
    }
    // A pause that AppModel does not expect to end by itself names no time; otherwise the end is
    // shown as a moment label relative to now.
    if (!AppModel::pauseEndsByItself(*pausedUntil)) {
        return text("Paused until you resume");
    }
    return text("Paused until %1").arg(format.momentLabel(*pausedUntil, now));
}

// Checks run in a fixed order, and the first that applies wins. That order is: the pause text,
// saving issues while recording, skip reasons, the blanked-window notice, and then power reasons.
std::optional<QString> skip(const std::optional<QString>& pauseText, const Situation& situation) {
    if (pauseText) {
        return pauseText;
    }
    if (situation.status.kind == RecorderStatus::Kind::recording) {
        // windowPartlyBlanked passes through here so that any skip reason outranks it; it is
        // reported further down.
        switch (situation.saving) {
        case SavingIssue::none:
        case SavingIssue::windowPartlyBlanked:
            break;
        case SavingIssue::picturesPausedForLowDisk:
            return text("Pictures paused: the disk is nearly full");
        case SavingIssue::picturesNotSaved:
            return text("Pictures are not saved, only text: %1").arg(situation.unavailableReason);
        case SavingIssue::picturesUnavailable:
            return text("Pictures and text recognition are unavailable, so no moments are kept: %1")
                .arg(situation.unavailableReason);
        case SavingIssue::diskFull:
            return text("The disk is full: free some space and saving goes on by itself");
        case SavingIssue::notWritable:
            return text("The data folder cannot be written: saving goes on once it can");
        case SavingIssue::writeFailed:
            return text("The database could not be written: Vesperline keeps trying");
        }
    }
    switch (situation.skip.kind) {
    case SkipReason::Kind::excludedApp:
        return text("Not recording: %1 is excluded").arg(QString::fromStdString(situation.skip.appName));
    // The app's own windows give no line and end the checks, so no blanked or power notice follows
    // for them.
    case SkipReason::Kind::ownApp:
        return std::nullopt;
    case SkipReason::Kind::secureInput:
        return text("Not recording while a password is being typed");
    case SkipReason::Kind::privateWindow:
        return text("Not recording private browser windows");
    case SkipReason::Kind::excludedSite:
        return text("Not recording an excluded website");
    case SkipReason::Kind::unverifiedBrowser:
        // Three texts, depending on what is known: no Accessibility permission, a named browser
        // that showed no tree, or an unnamed window.
        if (!situation.accessibilityPermission) {
            return text("Not recording browser windows: allow Accessibility so private windows can be "
                        "recognized");
        }
        if (!situation.skip.appName.empty()) {
            return text("Not recording %1: it shows no accessibility tree to check for private windows. "
                        "Start it again (a Chromium-based browser with --force-renderer-accessibility)")
                .arg(QString::fromStdString(situation.skip.appName));
        }
        return text("Not recording this browser window: couldn't check whether it's private");
    case SkipReason::Kind::unknownBrowser:
        return text("Not recording %1: can't tell its private windows apart")
            .arg(QString::fromStdString(situation.skip.appName));
    case SkipReason::Kind::noPageAddress:
        return text("Not recording %1: it doesn't say which website it shows, and some websites are never "
                    "recorded")
            .arg(QString::fromStdString(situation.skip.appName));
    case SkipReason::Kind::none:
        break;
    }
    // The notes below describe how recording is going, so none applies unless recording.
    if (situation.status.kind != RecorderStatus::Kind::recording) {
        return std::nullopt;
    }
    if (situation.saving == SavingIssue::windowPartlyBlanked) {
        return text("Part of this window is blanked in pictures: a window that isn't recorded lies "
                    "behind it and could show through");
    }
    // Only a text-only recording names its cause, and only for these three policy reasons.
    if (situation.status.textOnly) {
        switch (situation.policy.reason) {
        case ostrel::CapturePolicy::Reason::thermal:
            return text("Computer is hot: saving text only");
        case ostrel::CapturePolicy::Reason::lowBattery:
            return text("Battery low: saving text only");
        case ostrel::CapturePolicy::Reason::lowPower:
            return text("Power Saver: saving text only");
        default:
            break;
        }
    }
    // The battery note appears only while the policy defers text recognition.
    if (situation.power.onBattery && !situation.policy.ocrNow) {
        return text("On battery: reading text from images later");
    }
    return std::nullopt;
}

QString screenSessionHint() {
    return text(
        "Vesperline records the screen of an X11 session. On Wayland, log out and choose an X11 (Xorg) "
        "session at the login screen.");
}

} // namespace vesperline::StatusTexts
