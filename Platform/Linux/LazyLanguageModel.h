#pragma once

#include "Platform/Linux/BackendModule.h"

#include <mutex>
#include <utility>

namespace vesperline::platform {

// The back-ends module's language model, loading the module on first use; without it the model is
// unavailable (`other`), is nowhere, and requests throw `LanguageModelError`. The location the user
// names before the module is loaded is handed to the model when it is.
class LazyLanguageModel final : public LanguageModel {
  public:
    explicit LazyLanguageModel(BackendModule& module) : module_(module) {}

    void setNamedLocation(std::string address, std::string modelName) override;
    std::optional<Location> location() const override;
    std::optional<Unavailability> checkAvailability(std::stop_token stop) override;
    Reply respond(const Request& request, std::stop_token stop) override;

  private:
    // The loaded model, told of the location named meanwhile; null without the module.
    LanguageModel* loaded();
    // Under `mutex_`.
    void handOver(LanguageModel& model);

    BackendModule& module_;
    std::mutex mutex_;
    // Named and not yet handed to the loaded model.
    std::optional<std::pair<std::string, std::string>> named_;
};

} // namespace vesperline::platform
