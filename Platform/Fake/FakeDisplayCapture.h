#pragma once

#include "Platform/DisplayCapture.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace vesperline::platform {

// What a test sees of one stream the fake made, alive after the stream object is gone. The test
// plays the stream's thread: `deliver` and `stopBySystem` call the stream's handlers directly. The
// stream object writes the record on the recorder's streams queue; the test reads it under its lock.
struct FakeStreamRecord {
    // What the stream was told.
    struct State {
        bool started = false;
        bool stopped = false;
        DisplayStreamConfiguration configuration;
        DisplayFilter filter;
        std::vector<DisplayStreamConfiguration> configurationUpdates;
        std::vector<DisplayFilter> filterUpdates;
    };

    std::uint32_t displayID = 0;

    State state() const {
        std::lock_guard lock(mutex);
        return told;
    }
    bool running() const {
        std::lock_guard lock(mutex);
        return told.started && !told.stopped;
    }
    // The moment before the picture is taken, as a stream that supports it announces it, with the
    // windows' version the picture will carry where the test gives one.
    void grab(std::optional<std::uint64_t> windowsVersion = std::nullopt) const {
        DisplayStream::GrabHandler handler;
        {
            std::lock_guard lock(mutex);
            if (told.started && !told.stopped) {
                handler = beforeGrab;
            }
        }
        if (handler) {
            handler(windowsVersion);
        }
    }
    // While the receiver holds the pictures a sample waits, as the damage does in a real stream, and
    // the next ones join it (the newest picture, all that changed); they arrive as one when the hold
    // ends, on the thread that ends it. A sample that names no filter was blanked by the stream's
    // filter at the moment it arrives (a held one when the hold ends), as a real stream's are.
    void deliver(const DisplaySample& sample) const {
        DisplaySample stamped = sample;
        DisplayStream::Output receiver;
        {
            std::lock_guard lock(mutex);
            if (!told.started || told.stopped || !output) {
                return;
            }
            if (held) {
                waiting = waiting ? joined(*waiting, sample) : sample;
                return;
            }
            if (!stamped.filter) {
                stamped.filter = samplingFilter;
            }
            tellWhatDiffers(stamped);
            lastDelivered = stamped;
            receiver = output;
        }
        receiver(stamped);
    }
    void hold(bool holdPictures) {
        std::optional<DisplaySample> released;
        {
            std::lock_guard lock(mutex);
            held = holdPictures;
            if (!held) {
                released = std::exchange(waiting, std::nullopt);
            }
        }
        if (released) {
            deliver(*released);
        }
    }
    // A new filter brings the last picture again, blanked by it and with nothing changed, as a real
    // stream takes a new picture for it.
    void filterChanged(const DisplayFilter& newFilter) {
        std::optional<DisplaySample> again;
        {
            std::lock_guard lock(mutex);
            samplingFilter = newFilter;
            if (lastDelivered && lastDelivered->filter != newFilter && !waiting) {
                again = *lastDelivered;
                again->filter.reset();
                again->dirtyRects = std::vector<ostrel::Rect>{};
            }
        }
        if (again) {
            deliver(*again);
        }
    }
    bool isHeld() const {
        std::lock_guard lock(mutex);
        return held;
    }
    void stopBySystem(const DisplayStreamError& error) const {
        DisplayStream::StopHandler handler;
        {
            std::lock_guard lock(mutex);
            if (told.started && !told.stopped) {
                handler = onStop;
            }
        }
        if (handler) {
            handler(error);
        }
    }

    mutable std::mutex mutex;
    State told;
    DisplayStream::Output output;
    DisplayStream::StopHandler onStop;
    DisplayStream::GrabHandler beforeGrab;

  private:
    // A real stream tells of at least the pixels that differ from its picture before, whatever the
    // test says was drawn: the box around them is added to the parts that changed.
    void tellWhatDiffers(DisplaySample& sample) const {
        if (!sample.dirtyRects || !sample.image || !lastDelivered || !lastDelivered->image) {
            return;
        }
        const ostrel::BGRAImage& now = *sample.image;
        const ostrel::BGRAImage& before = *lastDelivered->image;
        if (now.width != before.width || now.height != before.height) {
            sample.dirtyRects->push_back({0, 0, double(now.width), double(now.height)});
            return;
        }
        int left = now.width;
        int top = now.height;
        int right = 0;
        int bottom = 0;
        for (int y = 0; y < now.height; ++y) {
            for (int x = 0; x < now.width; ++x) {
                if (std::memcmp(now.row(y) + 4 * x, before.row(y) + 4 * x, 4) != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = y + 1;
                }
            }
        }
        if (right > left) {
            sample.dirtyRects->push_back(
                {double(left), double(top), double(right - left), double(bottom - top)});
        }
    }
    static DisplaySample joined(const DisplaySample& earlier, const DisplaySample& later) {
        DisplaySample sample = later;
        if (earlier.dirtyRects && later.dirtyRects) {
            sample.dirtyRects->insert(sample.dirtyRects->begin(), earlier.dirtyRects->begin(),
                                      earlier.dirtyRects->end());
        } else {
            sample.dirtyRects.reset();
        }
        return sample;
    }

    bool held = false;
    mutable std::optional<DisplaySample> waiting;
    mutable std::optional<DisplaySample> lastDelivered;
    DisplayFilter samplingFilter;
};

// Displays, permission and streams set and watched by the test. Starts succeed unless the test
// queued failures with `failNextStarts`.
class FakeDisplayCapture final : public DisplayCapture {
  public:
    FakeDisplayCapture() = default;
    explicit FakeDisplayCapture(std::vector<DisplayInfo> displays) : displays_(std::move(displays)) {}

    bool hasPermission() override {
        std::lock_guard lock(mutex_);
        return permission_;
    }
    std::vector<DisplayInfo> capturableDisplays() override {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            ++contentReads_;
            hook = onContent_;
        }
        if (hook) {
            hook();
        }
        std::lock_guard lock(mutex_);
        if (contentError_) {
            throw *contentError_;
        }
        return displays_;
    }
    std::unique_ptr<DisplayStream> makeStream(std::uint32_t displayID) override {
        std::lock_guard lock(mutex_);
        auto record = std::make_shared<FakeStreamRecord>();
        record->displayID = displayID;
        records_.push_back(record);
        return std::make_unique<Stream>(*this, record);
    }

    void setPermission(bool permission) {
        std::lock_guard lock(mutex_);
        permission_ = permission;
    }
    void setDisplays(std::vector<DisplayInfo> displays) {
        std::lock_guard lock(mutex_);
        displays_ = std::move(displays);
    }
    // Reading the displays throws this until cleared.
    void setContentError(std::optional<DisplayStreamError> error) {
        std::lock_guard lock(mutex_);
        contentError_ = std::move(error);
    }
    // Runs (outside the fake's lock) at every read of the displays, e.g. to hold a stream task.
    void setOnContent(std::function<void()> hook) {
        std::lock_guard lock(mutex_);
        onContent_ = std::move(hook);
    }
    int contentReads() const {
        std::lock_guard lock(mutex_);
        return contentReads_;
    }
    // The next starts throw these, one each, in order.
    void failNextStarts(std::vector<DisplayStreamError> errors) {
        std::lock_guard lock(mutex_);
        startFailures_.insert(startFailures_.end(), errors.begin(), errors.end());
    }

    // Every stream made so far, oldest first.
    std::vector<std::shared_ptr<FakeStreamRecord>> streams() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    // The streams that run now (started, not stopped).
    std::vector<std::shared_ptr<FakeStreamRecord>> runningStreams() const {
        std::vector<std::shared_ptr<FakeStreamRecord>> running;
        for (const auto& record : streams()) {
            if (record->running()) {
                running.push_back(record);
            }
        }
        return running;
    }

  private:
    class Stream final : public DisplayStream {
      public:
        Stream(FakeDisplayCapture& owner, std::shared_ptr<FakeStreamRecord> record)
            : owner_(owner), record_(std::move(record)) {}

        void start(const DisplayStreamConfiguration& configuration, const DisplayFilter& filter,
                   Output output, StopHandler onStop) override {
            {
                std::lock_guard lock(owner_.mutex_);
                if (!owner_.startFailures_.empty()) {
                    const DisplayStreamError error = owner_.startFailures_.front();
                    owner_.startFailures_.pop_front();
                    throw error;
                }
            }
            record_->filterChanged(filter);
            std::lock_guard lock(record_->mutex);
            record_->told.configuration = configuration;
            record_->told.filter = filter;
            record_->output = std::move(output);
            record_->onStop = std::move(onStop);
            record_->told.started = true;
        }
        void setGrabHandler(GrabHandler handler) override {
            std::lock_guard lock(record_->mutex);
            record_->beforeGrab = std::move(handler);
        }
        void updateConfiguration(const DisplayStreamConfiguration& configuration) override {
            std::lock_guard lock(record_->mutex);
            record_->told.configuration = configuration;
            record_->told.configurationUpdates.push_back(configuration);
        }
        void updateFilter(const DisplayFilter& filter) override {
            {
                std::lock_guard lock(record_->mutex);
                record_->told.filter = filter;
                record_->told.filterUpdates.push_back(filter);
            }
            record_->filterChanged(filter);
        }
        void holdPictures(bool held) override { record_->hold(held); }
        void stop() override {
            std::lock_guard lock(record_->mutex);
            record_->told.stopped = true;
        }

      private:
        FakeDisplayCapture& owner_;
        std::shared_ptr<FakeStreamRecord> record_;
    };

    mutable std::mutex mutex_;
    bool permission_ = true;
    std::vector<DisplayInfo> displays_;
    std::optional<DisplayStreamError> contentError_;
    std::function<void()> onContent_;
    int contentReads_ = 0;
    std::deque<DisplayStreamError> startFailures_;
    std::vector<std::shared_ptr<FakeStreamRecord>> records_;
};

} // namespace vesperline::platform
