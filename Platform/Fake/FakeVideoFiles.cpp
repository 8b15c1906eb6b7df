/*
 * Fakes the video back-end with plain text files: a writer appends one line per frame to its
 * segment file, and a reader parses those lines back into frame sizes. `FakeVideoFiles` keeps the
 * steering and the records under its mutex, and both classes reach into it as friends. A writer
 * starts in `writing` and moves at most once, to failed, completed or cancelled; every later call
 * leaves that state as it is. A reader reads its file once, in its constructor, so frames appended
 * after it was opened are never seen.
 */
#include "Platform/Fake/FakeVideoFiles.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

namespace vesperline::platform {

class FakeVideoFileWriter final : public VideoFileWriter {
  public:
    FakeVideoFileWriter(FakeVideoFiles& files, const std::filesystem::path& file)
        : files_(files), file_(file) {
        // Truncating means a writer made on an existing path starts the segment over, with only
        // the header.
        std::ofstream out(file_, std::ios::trunc);
        out << FakeVideoFiles::header << '\n';
        // Checked after the write, so this throws whether the file failed to open or the header
        // failed to write.
        if (!out) {
            throw MediaError(MediaError::Kind::unreadable, "Could not create " + file_.string());
        }
    }

    Status status() const override {
        std::lock_guard lock(mutex_);
        return status_;
    }
    std::optional<std::string> error() const override {
        std::lock_guard lock(mutex_);
        return error_;
    }
    bool isReadyForMoreFrames() const override { return files_.isReady() && status() == Status::writing; }
    bool waitUntilReady(std::chrono::milliseconds timeout) override {
        {
            std::unique_lock lock(files_.mutex_);
            // With the predicate, this returns at once if the encoder is already ready, and
            // `setReady(true)` wakes it early; otherwise it waits out the whole timeout.
            files_.readyChanged_.wait_for(lock, timeout, [this] { return files_.ready_; });
        }
        // A writer that is no longer writing gets false here even when the encoder is ready.
        return isReadyForMoreFrames();
    }

    bool appendFrame(const ostrel::BGRAImageView& image, std::int64_t seconds) override {
        std::lock_guard lock(mutex_);
        if (status_ != Status::writing) {
            return false;
        }
        // A refused frame fails the writer for good; from then on every append returns false at
        // the status check.
        if (files_.rejectAppends) {
            status_ = Status::failed;
            error_ = "the encoder refused the frame";
            return false;
        }
        // The file is opened anew for each frame, and the writer's lock keeps two threads from
        // interleaving their lines.
        std::ofstream(file_, std::ios::app)
            << "frame " << seconds << ' ' << image.width << 'x' << image.height << '\n';
        return true;
    }

    void finish() override {
        // The delay comes before the lock, so a `cancel` made during it wins: this then finds
        // `cancelled` and writes no "end".
        std::this_thread::sleep_for(std::chrono::milliseconds(files_.finishDelayMilliseconds.load()));
        std::lock_guard lock(mutex_);
        if (status_ != Status::writing) {
            return;
        }
        if (files_.failFinish) {
            status_ = Status::failed;
            error_ = "the file could not be completed";
            return;
        }
        std::ofstream(file_, std::ios::app) << "end\n";
        status_ = Status::completed;
    }

    void cancel() override {
        std::lock_guard lock(mutex_);
        if (status_ == Status::writing) {
            status_ = Status::cancelled;
        }
    }

  private:
    FakeVideoFiles& files_;
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    Status status_ = Status::writing;
    std::optional<std::string> error_;
};

class FakeVideoFileReader final : public VideoFileReader {
  public:
    FakeVideoFileReader(const FakeVideoFiles& files, const std::filesystem::path& file) : files_(files) {
        std::ifstream in(file);
        if (!in) {
            throw MediaError(MediaError::Kind::unreadable, "Could not open " + file.string());
        }
        std::string line;
        if (!std::getline(in, line) || line != FakeVideoFiles::header) {
            throw MediaError(MediaError::Kind::invalidData, file.string() + " holds no video");
        }
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string word;
            std::int64_t seconds = 0;
            int width = 0, height = 0;
            char times = 0;
            // For "frame 3 640x480" this reads word "frame", seconds 3, width 640, the separator,
            // and height 480. The header and "end" lines fail this match and are skipped.
            if (fields >> word >> seconds >> width >> times >> height && word == "frame") {
                sizes_.push_back({width, height});
            }
        }
    }

    std::int64_t frameCount() const override { return static_cast<std::int64_t>(sizes_.size()); }

    std::optional<ostrel::BGRAImage> decodeFrame(std::int64_t index, int maxWidth, int maxHeight) override {
        if (index < 0 || index >= frameCount()) {
            return std::nullopt;
        }
        {
            std::lock_guard lock(files_.mutex_);
            if (files_.undecodable_.count(index)) {
                return std::nullopt;
            }
        }
        // The scale only shrinks, and a zero or negative limit does not constrain. For example,
        // 1920x1080 with maxWidth 640 and maxHeight 0 gives a scale of 1/3, so the frame is
        // 640x360.
        auto [width, height] = sizes_[index];
        double scale = 1;
        if (maxWidth > 0) {
            scale = std::min(scale, double(maxWidth) / width);
        }
        if (maxHeight > 0) {
            scale = std::min(scale, double(maxHeight) / height);
        }
        // Only a blank image of the scaled size is returned, and each side is kept at least 1.
        return ostrel::BGRAImage(std::max(1, int(std::lround(width * scale))),
                                 std::max(1, int(std::lround(height * scale))));
    }

  private:
    const FakeVideoFiles& files_;
    std::vector<std::pair<int, int>> sizes_;
};

std::unique_ptr<VideoFileWriter> FakeVideoFiles::createWriter(const std::filesystem::path& file,
                                                              const VideoEncoderSettings& settings) {
    {
        std::lock_guard lock(mutex_);
        // Unavailability is checked before the queued error, and the settings are recorded only
        // when both pass.
        throwIfUnavailable();
        if (createError_) {
            throw *createError_;
        }
        created_.push_back(settings);
    }
    // This is built outside the lock; if the constructor throws, the settings stay recorded.
    return std::make_unique<FakeVideoFileWriter>(*this, file);
}

std::unique_ptr<VideoFileReader> FakeVideoFiles::openReader(const std::filesystem::path& file,
                                                            DecodeMode mode) {
    {
        std::lock_guard lock(mutex_);
        // The path and mode are recorded before the checks, so failed opens show up in
        // `openedFiles` too.
        opened_.push_back(file);
        openedModes_.push_back(mode);
        throwIfUnavailable();
        if (openError_) {
            throw *openError_;
        }
    }
    return std::make_unique<FakeVideoFileReader>(*this, file);
}

std::optional<std::string> FakeVideoFiles::unavailableReason() {
    std::lock_guard lock(mutex_);
    return unavailable_;
}

void FakeVideoFiles::setUnavailable(std::optional<std::string> reason) {
    std::lock_guard lock(mutex_);
    unavailable_ = std::move(reason);
}

// The caller must hold `mutex_`, since this reads `unavailable_` without taking the lock.
void FakeVideoFiles::throwIfUnavailable() const {
    if (unavailable_) {
        throw MediaError(MediaError::Kind::other, "Video files cannot be used: " + *unavailable_);
    }
}

void FakeVideoFiles::setReady(bool ready) {
    {
        std::lock_guard lock(mutex_);
        ready_ = ready;
    }
    // Waiters are notified after the lock is released, and each re-checks `ready_` through its
    // predicate.
    readyChanged_.notify_all();
}

bool FakeVideoFiles::isReady() const {
    std::lock_guard lock(mutex_);
    return ready_;
}

void FakeVideoFiles::failCreate(std::optional<MediaError> error) {
    std::lock_guard lock(mutex_);
    createError_ = std::move(error);
}

void FakeVideoFiles::failOpen(std::optional<MediaError> error) {
    std::lock_guard lock(mutex_);
    openError_ = std::move(error);
}

void FakeVideoFiles::setUndecodable(std::set<std::int64_t> indices) {
    std::lock_guard lock(mutex_);
    undecodable_ = std::move(indices);
}

std::vector<VideoEncoderSettings> FakeVideoFiles::createdSettings() const {
    std::lock_guard lock(mutex_);
    return created_;
}

std::vector<std::filesystem::path> FakeVideoFiles::openedFiles() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<DecodeMode> FakeVideoFiles::openedModes() const {
    std::lock_guard lock(mutex_);
    return openedModes_;
}

} // namespace vesperline::platform
