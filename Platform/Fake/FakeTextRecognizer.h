#pragma once

#include "Platform/TextRecognizer.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace vesperline::platform {

// Answers every recognition with the observations it was given, and records what it was asked.
class FakeTextRecognizer final : public TextRecognizer {
  public:
    std::vector<std::string> languages = {"en-US"};
    std::vector<TextObservation> observations;
    bool fails = false;

    std::atomic<int> calls{0};
    // How often, and on which thread last, the supported languages were asked for.
    mutable std::atomic<int> listings{0};
    mutable std::atomic<std::thread::id> listedOn;
    std::optional<ostrel::Rect> lastRegionOfInterest;
    // A copy of the picture it was last asked to read.
    std::optional<ostrel::BGRAImage> lastImage;
    std::vector<std::string> lastLanguages;

    std::vector<std::string> supportedLanguages() const override {
        ++listings;
        listedOn = std::this_thread::get_id();
        return languages;
    }

    std::vector<TextObservation> recognize(const ostrel::BGRAImageView& image,
                                           const std::optional<ostrel::Rect>& regionOfInterest,
                                           const std::vector<std::string>& requestedLanguages) override {
        std::lock_guard lock(mutex_);
        ++calls;
        lastImage.emplace(image.width, image.height);
        for (int y = 0; y < image.height; ++y) {
            std::memcpy(lastImage->row(y), image.row(y), static_cast<std::size_t>(image.width) * 4);
        }
        lastRegionOfInterest = regionOfInterest;
        lastLanguages = requestedLanguages;
        if (unavailable_) {
            throw TextRecognitionError("Text recognition cannot be used: " + *unavailable_);
        }
        if (fails) {
            throw TextRecognitionError("the fake engine was told to fail");
        }
        return observations;
    }

    std::optional<std::string> unavailableReason() override {
        std::lock_guard lock(mutex_);
        return unavailable_;
    }

    // While set, no text can be recognised: recognition fails as a missing engine's would.
    void setUnavailable(std::optional<std::string> reason) {
        std::lock_guard lock(mutex_);
        unavailable_ = std::move(reason);
    }

  private:
    std::mutex mutex_;
    std::optional<std::string> unavailable_;
};

} // namespace vesperline::platform
