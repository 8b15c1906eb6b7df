/*
 * Turns a failed request into the sentence the user reads by rethrowing the stored exception and
 * matching its type. LanguageModelBusy gets a busy text, with its retry wait when one is given,
 * and a null pointer or any other type gets the general text.
 */
#include "AI/ModelFailureText.h"

#include "Platform/LanguageModelError.h"
#include "Store/Format.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>

namespace vesperline::ModelFailureText {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ModelFailureText", text);
}

} // namespace

QString describe(const std::exception_ptr& failure, const Format& format) {
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
        return tr("The model gave no usable reply right now. Try again later.");
    } catch (const platform::LanguageModelBusy& busy) {
        if (busy.retryAfter) {
            // A retry wait of 0 is shown as 1, so the text never asks the user to try again in
            // zero time.
            return tr("The model is busy right now. Try again in %1.")
                .arg(format.duration(
                    static_cast<double>(std::max<std::int64_t>(busy.retryAfter->count(), 1))));
        }
        return tr("The model is busy right now. Try again in a moment.");
    } catch (...) {
        return describe(nullptr, format);
    }
}

QString unusable() {
    return tr("The local model's reply came back empty or cut short, so it was not kept.");
}

} // namespace vesperline::ModelFailureText
