#include "Platform/Linux/BackendModule.h"

#include "Platform/Linux/BackendModuleApi.h"
#include "Platform/Linux/BackendModuleBuildId.h"

#include <dlfcn.h>

#include <cstring>
#include <exception>

namespace vesperline::platform {

namespace {

const BackendModuleApi* openModule(const std::filesystem::path& file) {
    // Never closed: what it made, and the engines' own threads and handlers, live as long as the
    // process. Local, so its libraries' symbols stay out of the program's namespace.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        throw std::runtime_error(error != nullptr ? error : "dlopen failed");
    }
    // Nothing of a module from another build is called but its id: its types may differ from ours.
    auto* buildId = reinterpret_cast<const char* (*)()>(::dlsym(handle, BackendModuleApi::buildIdEntryPoint));
    if (buildId == nullptr || std::strcmp(buildId(), backendModuleBuildId) != 0) {
        throw std::runtime_error(file.string() + " is from another build of Vesperline");
    }
    auto* entry =
        reinterpret_cast<const BackendModuleApi* (*)()>(::dlsym(handle, BackendModuleApi::entryPoint));
    if (entry == nullptr) {
        throw std::runtime_error(file.string() + " has no " + BackendModuleApi::entryPoint);
    }
    const BackendModuleApi* api = entry();
    if (api == nullptr) {
        throw std::runtime_error(file.string() + " offers no back-ends");
    }
    return api;
}

} // namespace

BackendModule::BackendModule(std::filesystem::path file, Handlers handlers)
    : file_(std::move(file)), handlers_(std::move(handlers)) {}

BackendModule::~BackendModule() {
    // The handler may refer to what this module's owner destroys next.
    if (api_ != nullptr) {
        api_->routeRecognitionMessages({});
    }
}

std::filesystem::path BackendModule::programFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

std::filesystem::path BackendModule::locate(const std::filesystem::path& programFolder,
                                            const std::filesystem::path& installedFolder) {
    // The installed place first: a module left beside the program by an older install is not ours.
    const std::filesystem::path installed = programFolder / installedFolder / BackendModuleApi::fileName;
    std::error_code error;
    return std::filesystem::exists(installed, error) ? installed.lexically_normal()
                                                     : programFolder / BackendModuleApi::fileName;
}

void BackendModule::load() {
    std::unique_ptr<VideoFiles> videoFiles;
    std::unique_ptr<TextRecognizer> textRecognizer;
    std::unique_ptr<LanguageModel> languageModel;
    std::string failure;
    const BackendModuleApi* api = nullptr;
    try {
        api = openModule(file_);
        videoFiles = api->makeVideoFiles();
        textRecognizer = api->makeTextRecognizer();
        languageModel = api->makeLanguageModel();
        api->routeRecognitionMessages(handlers_.recognitionMessages);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    {
        std::lock_guard lock(mutex_);
        failure_ = failure;
        if (failure.empty()) {
            api_ = api;
            videoFiles_ = std::move(videoFiles);
            textRecognizer_ = std::move(textRecognizer);
            languageModel_ = std::move(languageModel);
        }
    }
    if (!failure.empty() && handlers_.loadFailed) {
        handlers_.loadFailed(failure);
    }
}

void BackendModule::loadOnce() {
    std::call_once(loaded_, [this] { load(); });
}

VideoFiles* BackendModule::videoFiles() {
    loadOnce();
    return videoFiles_.get();
}

TextRecognizer* BackendModule::textRecognizer() {
    loadOnce();
    return textRecognizer_.get();
}

LanguageModel* BackendModule::languageModel() {
    loadOnce();
    return languageModel_.get();
}

std::optional<std::string> BackendModule::unavailableReason() {
    loadOnce();
    std::lock_guard lock(mutex_);
    return api_ != nullptr ? std::nullopt : std::optional(failure_);
}

bool BackendModule::isLoaded() const {
    std::lock_guard lock(mutex_);
    return api_ != nullptr;
}

std::string BackendModule::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

} // namespace vesperline::platform
