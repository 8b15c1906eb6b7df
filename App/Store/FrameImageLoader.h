#pragma once

#include "Platform/VideoFiles.h"

#include <QCache>
#include <QFuture>
#include <QImage>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace vesperline {

// Turns stored moments back into pictures: decodes frame i (the one at i seconds) of a segment file
// at one of three sizes, keeps the decoders of the ten most recently used (file, size) pairs open, and
// keeps decoded pictures in a cache bounded by their bytes (260 MiB). Decoders of full-size screens
// hold tens of megabytes each and the cache up to its bound, while the app mostly records unseen: once
// no picture has been asked for during 30 s, every decoder is closed and every picture let go, and the
// memory they held is handed back to the system. Safe to use from any thread; decoding runs outside
// the loader's lock, one decode at a time per decoder.
//
// The newest few pictures the recorder stores are handed to the loader as it stores them and kept at
// thumbnail size (some 600 KiB each, held while the app runs), so that screens following new moments
// show them without decoding the segment still being written.
//
// No wait lasts for ever: a decode on decoder threads runs on a thread of its own and is waited for
// until a deadline; one that does not end by then (damaged data can leave decoder threads waiting on
// one another for good) answers no picture, and is left to itself. A file whose listed frame did not
// decode, or whose decode did not end, is decoded carefully from then on (one thread, a bounded
// number of frames), until it is forgotten.
class FrameImageLoader final {
  public:
    enum class Size { thumbnail, preview, full };

    static constexpr std::int64_t cacheCostLimit = 272629760;
    static constexpr std::size_t maximumOpenDecoders = 10;
    // How many of the newest stored pictures are kept at thumbnail size.
    static constexpr std::size_t newestKept = 8;
    // Well above the slowest healthy decode: a full-size picture 59 frames past its keyframe.
    static constexpr std::chrono::milliseconds standardDecodeDeadline{5000};
    // Long enough to keep what was decoded across the pauses of someone stepping through moments.
    static constexpr std::chrono::milliseconds standardIdleLifetime{30000};

    // One open segment file, decoded at one size. Not for concurrent use: lock `mutex` around it.
    struct Decoder {
        std::timed_mutex mutex;
        std::unique_ptr<platform::VideoFileReader> reader; // none when the file could not be opened
        std::int64_t frames = 0;                           // the frames the file listed when opened
        Size size = Size::full;
        platform::DecodeMode mode = platform::DecodeMode::threaded;
        // A decode on it did not end by its deadline: nothing more is asked of it.
        std::atomic<bool> stuck{false};
    };

    // Reads segment files below `framesDirectory` (the store hub's frames folder).
    FrameImageLoader(platform::VideoFiles& files, std::filesystem::path framesDirectory,
                     std::chrono::milliseconds decodeDeadline = standardDecodeDeadline,
                     std::chrono::milliseconds idleLifetime = standardIdleLifetime);
    FrameImageLoader(const FrameImageLoader&) = delete;
    FrameImageLoader& operator=(const FrameImageLoader&) = delete;
    ~FrameImageLoader();

    static std::string rawValue(Size size);
    // The square box a size fits pictures into; 0 means the frame's own size.
    static int maximumEdge(Size size);

    // The picture of frame `index` of the segment at `segmentPath` (relative to the frames folder),
    // or none when it cannot be decoded even with a fresh decoder. Blocks while decoding.
    std::optional<QImage> image(const std::string& segmentPath, std::int64_t index, std::int64_t frameID,
                                Size size);
    // The same on the loader's own threads.
    QFuture<std::optional<QImage>> imageAsync(const std::string& segmentPath, std::int64_t index,
                                              std::int64_t frameID, Size size);
    // The picture decoded past the picture cache (neither read nor filled), with a fresh decoder
    // when the open one fails. Blocks while decoding, never much longer than twice the deadline.
    std::optional<QImage> decode(const std::string& segmentPath, std::int64_t index, Size size);
    // Why no picture can be decoded at all (see VideoFiles), or none when pictures can be.
    std::optional<std::string> unavailableReason() { return files_.unavailableReason(); }

    // The decoder of a file at a size: the open one unless `fresh`, which always opens a new one
    // (a careful one for a file that failed before).
    std::shared_ptr<Decoder> generator(const std::string& segmentPath, Size size, bool fresh);

    // A picture just stored as frame `index` of the segment at `segmentPath`: kept at thumbnail size,
    // the oldest of the newest let go. Scales on the calling thread.
    void keepNewest(const std::string& segmentPath, std::int64_t index, const ostrel::BGRAImageView& picture);

    // Drops every decoder and picture of one file (after it was rewritten or deleted).
    void forget(const std::string& segmentPath);
    // Drops every decoder and picture.
    void removeAll();

  private:
    // The threads decodes run on, counted so that the loader's end waits for those still working.
    struct DecodeThreads;

    // Frame `index` from `decoder`: on the calling thread for a careful decoder, else on a thread of
    // its own waited for until the deadline.
    std::optional<ostrel::BGRAImage> decodeWith(const std::shared_ptr<Decoder>& decoder, std::int64_t index,
                                                const std::string& segmentPath);
    std::string cacheKey(const std::string& segmentPath, std::int64_t frameID, Size size) const;
    bool droppedSince(const std::string& segmentPath, std::uint64_t moment) const;
    // Under `mutex_`: the generator is the most recently used, and the loader was just asked for a picture.
    void touch(const std::string& generatorKey);
    // Runs on `releaser_`: lets every decoder and picture go once nothing was asked for during the idle
    // lifetime.
    void releaseWhenIdle();

    platform::VideoFiles& files_;
    const std::filesystem::path framesDirectory_;
    const std::chrono::milliseconds decodeDeadline_;
    const std::chrono::milliseconds idleLifetime_;
    std::shared_ptr<DecodeThreads> decodeThreads_;
    QThreadPool pool_;

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Decoder>> generators_;
    std::deque<std::string> order_; // generator keys, least recently used first
    std::chrono::steady_clock::time_point lastAsked_;
    std::condition_variable held_; // a decoder or a picture is held, or the loader ends
    bool ending_ = false;
    std::map<std::string, std::set<QString>> keysByPath_;
    QCache<QString, QImage> cache_;
    // When each file, or everything, was last dropped, on a counter of drops: a decode that was
    // already running when its file was dropped must not put the dropped picture back.
    std::uint64_t drops_ = 0;
    std::map<std::string, std::uint64_t> forgottenAt_;
    std::uint64_t removedAllAt_ = 0;
    struct NewestPicture {
        std::string segmentPath;
        std::int64_t index = 0;
        QImage thumbnail;
        bool isFrame(const std::string& path, std::int64_t frame) const {
            return index == frame && segmentPath == path;
        }
    };
    // Oldest first, at most `newestKept`.
    std::deque<NewestPicture> newest_;
    // Files that failed once, decoded carefully until forgotten.
    std::set<std::string> carefulPaths_;

    std::thread releaser_;
};

} // namespace vesperline
