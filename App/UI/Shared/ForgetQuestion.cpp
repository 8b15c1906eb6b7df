/*
 * Builds the confirmation text for forgetting recent moments. It picks one of four sentences, by
 * lock state and by whether a span is given, and always adds a second sentence about what is on
 * screen.
 */
#include "UI/Shared/ForgetQuestion.h"

#include <QCoreApplication>

namespace vesperline {

namespace {

// A free function has no QObject tr, so this gives each string the "ForgetQuestion" translation
// context.
QString tr(const char* text) {
    return QCoreApplication::translate("ForgetQuestion", text);
}

} // namespace

QString forgetQuestion(const std::optional<QString>& span, bool locked) {
    QString question;
    if (locked) {
        question =
            span ? tr("Delete everything recorded in the last %1 and what is recorded until you unlock? "
                      "This can't be undone.")
                       .arg(*span)
                 : tr("Delete everything recorded today and what is recorded until you unlock? This "
                      "can't be undone.");
    } else {
        question = span ? tr("Delete everything recorded in the last %1? This can't be undone.").arg(*span)
                        : tr("Delete everything recorded today? This can't be undone.");
    }
    // The two sentences are translated separately and joined with a space.
    return question + " " + tr("What's on screen now isn't recorded again until it changes.");
}

} // namespace vesperline
