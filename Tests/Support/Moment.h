/*
 * Builds one ostrel::NewFrame for a test, setting field groups through chained setters that each
 * return *this. The implicit conversion hands out a reference to the held frame, so a temporary
 * Moment serves only within the full expression that passes it on.
 */
#pragma once

#include "Storage/NewFrame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Builds the moment a test stores, naming only what matters to it:
// `store.insertFrame(Moment(at).app("org.example.editor").title("Notes").lines({"text"}))`.
class Moment {
  public:
    using Text = std::optional<std::string>;

    // The display defaults to 1; every other field keeps NewFrame's default until a setter runs.
    explicit Moment(ostrel::Time at, std::uint32_t display = 1) {
        frame_.timestamp = at;
        frame_.displayID = display;
    }

    // With one argument, the app name is reset to nullopt even if an earlier call set it.
    Moment& app(Text bundleID, Text name = std::nullopt) {
        frame_.appBundleID = std::move(bundleID);
        frame_.appName = std::move(name);
        return *this;
    }
    Moment& title(Text title) {
        frame_.windowTitle = std::move(title);
        return *this;
    }
    Moment& url(Text url) {
        frame_.url = std::move(url);
        return *this;
    }
    Moment& project(Text project) {
        frame_.project = std::move(project);
        return *this;
    }
    // Replaces any lines set earlier rather than adding to them.
    Moment& lines(std::vector<std::string> lines) {
        frame_.lines = std::move(lines);
        return *this;
    }
    Moment& textSource(ostrel::TextSource source) {
        frame_.textSource = source;
        return *this;
    }
    Moment& ocr(ostrel::OCRState state) {
        frame_.ocrState = state;
        return *this;
    }
    // The picture is frame `index` of segment `segmentID`.
    Moment& inSegment(std::int64_t segmentID, std::int64_t index) {
        // The segment image state is set in the same call as the segment position.
        frame_.imageState = ostrel::ImageState::segment;
        frame_.segmentID = segmentID;
        frame_.segmentIndex = index;
        return *this;
    }

    // Recognition reads `rect` of the picture, less what lay over the window there.
    Moment& window(ostrel::RelativeRect rect, std::vector<ostrel::RelativeRect> covered = {}) {
        // Leaving out `covered` clears any covered parts set earlier.
        frame_.windowRect = rect;
        frame_.coveredParts = std::move(covered);
        return *this;
    }

    const ostrel::NewFrame& frame() const { return frame_; }
    // Being implicit, this lets a Moment be passed directly where a const NewFrame& is taken.
    operator const ostrel::NewFrame&() const { return frame_; }

  private:
    ostrel::NewFrame frame_;
};

} // namespace testsupport
