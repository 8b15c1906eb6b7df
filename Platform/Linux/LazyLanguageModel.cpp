/*
 * Wraps the module's language model so the module loads only when a caller needs the model. A
 * location named earlier waits in named_ and is moved into the model once, under mutex_. That
 * happens in setNamedLocation when the module is already loaded, or else on the next call that
 * loads it.
 */
#include "Platform/Linux/LazyLanguageModel.h"

#include "Platform/LanguageModelError.h"

namespace vesperline::platform {

void LazyLanguageModel::handOver(LanguageModel& model) {
    if (named_) {
        model.setNamedLocation(std::move(named_->first), std::move(named_->second));
        // Reset after the move, so the location is handed over only once.
        named_.reset();
    }
}

LanguageModel* LazyLanguageModel::loaded() {
    LanguageModel* model = module_.languageModel();
    if (model != nullptr) {
        std::lock_guard lock(mutex_);
        handOver(*model);
    }
    return model;
}

void LazyLanguageModel::setNamedLocation(std::string address, std::string modelName) {
    std::lock_guard lock(mutex_);
    named_ = std::pair(std::move(address), std::move(modelName));
    // Never loads the module here: this is called from the main thread.
    if (module_.isLoaded()) {
        handOver(*module_.languageModel());
    }
}

std::optional<LanguageModel::Location> LazyLanguageModel::location() const {
    // Asks without loading the module, so there is no location until something else loads it.
    return module_.isLoaded() ? module_.languageModel()->location() : std::nullopt;
}

std::optional<LanguageModel::Unavailability> LazyLanguageModel::checkAvailability(std::stop_token stop) {
    LanguageModel* model = loaded();
    return model != nullptr ? model->checkAvailability(std::move(stop)) : Unavailability::other;
}

LanguageModel::Reply LazyLanguageModel::respond(const Request& request, std::stop_token stop) {
    LanguageModel* model = loaded();
    if (model == nullptr) {
        throw LanguageModelError("The language model cannot be used: " + module_.failure());
    }
    return model->respond(request, std::move(stop));
}

} // namespace vesperline::platform
