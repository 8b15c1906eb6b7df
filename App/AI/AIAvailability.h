#pragma once

#include "Platform/LanguageModel.h"

#include <QString>

#include <optional>

namespace vesperline {

// Whether the language model can be used, with the reason to show when it cannot, and where it is.
struct AIAvailability {
    // The reason the model cannot be used; absent when it can.
    std::optional<QString> unavailableMessage;
    // Where the model is asked, when that is known.
    std::optional<platform::LanguageModel::Location> location;

    static AIAvailability available() { return {}; }
    static AIAvailability unavailable(QString message) { return {std::move(message), std::nullopt}; }

    bool isAvailable() const { return !unavailableMessage; }
    // A server found on this computer that the user may choose to use; nothing is sent to it before.
    std::optional<platform::LanguageModel::Location> foundServer() const {
        if (isAvailable() || !location ||
            location->source != platform::LanguageModel::Location::Source::found) {
            return std::nullopt;
        }
        return location;
    }
    bool operator==(const AIAvailability&) const = default;
};

} // namespace vesperline
