#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>

namespace vesperline::platform {

// A request to the language model that brought no usable reply; the text says why, for the log.
struct LanguageModelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The model's server is busy (HTTP 429 or 503) and asks to be tried again later: after
// `retryAfter`, when it said how long.
struct LanguageModelBusy : LanguageModelError {
    explicit LanguageModelBusy(std::optional<std::chrono::seconds> retryAfter)
        : LanguageModelError("The language model is busy"), retryAfter(retryAfter) {}
    std::optional<std::chrono::seconds> retryAfter;
};

} // namespace vesperline::platform
