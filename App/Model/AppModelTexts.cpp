/*
 * Derives the model's status, pause and skip texts by handing StatusTexts the current status,
 * settings, clock and formatter; the skip text is built on top of the pause text.
 */
#include "Model/AppModel.h"

#include "Model/StatusTexts.h"

namespace vesperline {

QString AppModel::statusText() const {
    return StatusTexts::status(status_, settings_->onboardingCompleted(), savingIssue_);
}

std::optional<QString> AppModel::pauseText() const {
    return StatusTexts::pause(settings_->pausedUntil(), services_.clock.now(), services_.format);
}

std::optional<QString> AppModel::skipText() const {
    return StatusTexts::skip(pauseText(), {status_, skipReason_, policy_, powerSnapshot_,
                                           accessibilityPermission_, savingIssue_, picturesUnavailable_});
}

} // namespace vesperline
