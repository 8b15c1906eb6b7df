/*
 * Decodes frames of segment files into QImages on demand, in front of a QCache bounded by bytes
 * and a short deque of the newest thumbnails, with open decoders kept per (path, size) key in
 * least-recently-used order. image() checks the cache and the newest thumbnails under mutex_, then
 * decodes outside the lock through decode(). decode() takes a decoder from generator(), runs
 * decodeWith(), and on failure may mark the path careful before one fresh try. Threaded decodes
 * run on detached threads counted in the shared DecodeThreads, so one that misses its deadline is
 * left behind. A drop counter keeps forget() and removeAll() from being undone by decodes already
 * running, and a releaser thread empties decoders and cache once requests stop for the idle
 * lifetime.
 */
#include "Store/FrameImageLoader.h"

#include "Runtime/Log.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <future>
#include <malloc.h>
#include <pthread.h>
#include <thread>
#include <utility>

namespace vesperline {

namespace {

// The picture keeps the decoded pixels alive; BGRA in memory is Qt's 32-bit RGB on this byte order.
QImage picture(ostrel::BGRAImage frame) {
    // The shared_ptr goes to the heap as the cleanup argument, and QImage runs the deleter when
    // its last shallow copy goes, so the decoded buffer outlives every copy, including the one
    // kept in the cache.
    auto pixels = std::make_shared<ostrel::BGRAImage>(std::move(frame));
    return QImage(
        pixels->pixels.data(), pixels->width, pixels->height, static_cast<qsizetype>(pixels->bytesPerRow),
        QImage::Format_RGB32,
        [](void* owner) { delete static_cast<std::shared_ptr<ostrel::BGRAImage>*>(owner); },
        new std::shared_ptr<ostrel::BGRAImage>(pixels));
}

} // namespace

// Held through a shared_ptr, and each detached decode thread captures its own copy, so these
// counters stay valid for a thread that ends after the loader is gone.
struct FrameImageLoader::DecodeThreads {
    // One decode on its thread; `finished` and `abandoned` are guarded by the mutex.
    struct Job {
        // Whichever side takes the mutex first decides. If the thread sets this first, the waiter
        // keeps the result. If the waiter sets `abandoned` first, the thread also lowers the
        // abandoned count when it ends.
        bool finished = false;
        bool abandoned = false;
    };

    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int abandoned = 0; // of those running: their waiters gave up on them

    // Waits until every decode still running is one given up on, for at most `timeout`.
    void waitForWorking(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        // Example: with 3 running and 1 abandoned, this returns once two decodes end, or at the
        // timeout.
        changed.wait_for(lock, timeout, [this] { return running == abandoned; });
    }
};

FrameImageLoader::FrameImageLoader(platform::VideoFiles& files, std::filesystem::path framesDirectory,
                                   std::chrono::milliseconds decodeDeadline,
                                   std::chrono::milliseconds idleLifetime)
    : files_(files), framesDirectory_(std::move(framesDirectory)), decodeDeadline_(decodeDeadline),
      idleLifetime_(idleLifetime), decodeThreads_(std::make_shared<DecodeThreads>()) {
    cache_.setMaxCost(cacheCostLimit);
    // Two pool threads cap how many imageAsync requests decode at once.
    pool_.setMaxThreadCount(2);
    pool_.setObjectName("FrameImageLoader");
    // The thread captures `this`, so the destructor has to join it before any member goes.
    releaser_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "pictures.idle");
        releaseWhenIdle();
    });
}

FrameImageLoader::~FrameImageLoader() {
    // The pool is drained first so that no image() call can fill the cache or notify after the
    // releaser has stopped. `ending_` is then set under the lock, so the releaser cannot miss the
    // wakeup between its check and its wait.
    pool_.waitForDone();
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    held_.notify_all();
    releaser_.join();
    // A decode that never ends holds only its own decoder; the others may still read the files.
    decodeThreads_->waitForWorking(decodeDeadline_);
}

std::string FrameImageLoader::rawValue(Size size) {
    switch (size) {
    case Size::thumbnail:
        return "thumbnail";
    case Size::preview:
        return "preview";
    case Size::full:
        return "full";
    }
    // Reached only for a value outside the enumerators.
    return "full";
}

int FrameImageLoader::maximumEdge(Size size) {
    switch (size) {
    case Size::thumbnail:
        return 520;
    case Size::preview:
        return 1800;
    case Size::full:
        // Passed as both the width and height bounds to decodeFrame.
        return 0;
    }
    return 0;
}

std::optional<ostrel::BGRAImage> FrameImageLoader::decodeWith(const std::shared_ptr<Decoder>& decoder,
                                                              std::int64_t index,
                                                              const std::string& segmentPath) {
    // A file that would not open, or a decoder given up on, answers no picture at once, and
    // decode() may then try again with a fresh decoder.
    if (!decoder->reader || decoder->stuck) {
        return std::nullopt;
    }
    const int edge = maximumEdge(decoder->size);
    const std::chrono::milliseconds deadline = decodeDeadline_;
    // The lambda holds the decoder by value, so a thread left behind keeps it alive even after it
    // leaves generators_. The timed lock bounds the wait behind another decode of the same
    // decoder.
    auto decodeNow = [decoder, index, edge, deadline]() -> std::optional<ostrel::BGRAImage> {
        std::unique_lock lock(decoder->mutex, std::defer_lock);
        // Another decode of this decoder that does not end keeps it for good.
        if (!lock.try_lock_for(deadline)) {
            return std::nullopt;
        }
        return decoder->reader->decodeFrame(index, edge, edge);
    };
    // A careful decoder runs on the calling thread, and only its lock wait is bounded.
    if (decoder->mode == platform::DecodeMode::careful) {
        return decodeNow();
    }

    // The task is shared so that the detached thread owns it while the caller keeps only the
    // future, and an early return by the caller leaves the task intact.
    auto task =
        std::make_shared<std::packaged_task<std::optional<ostrel::BGRAImage>()>>(std::move(decodeNow));
    std::future<std::optional<ostrel::BGRAImage>> result = task->get_future();
    auto job = std::make_shared<DecodeThreads::Job>();
    {
        // The thread is counted before it starts, so the destructor never sees zero while a thread
        // is about to exist.
        std::lock_guard lock(decodeThreads_->mutex);
        ++decodeThreads_->running;
    }
    try {
        std::thread([task, job, threads = decodeThreads_] {
            (*task)();
            std::lock_guard lock(threads->mutex);
            job->finished = true;
            --threads->running;
            threads->abandoned -= job->abandoned ? 1 : 0;
            threads->changed.notify_all();
        }).detach();
    } catch (...) {
        std::lock_guard lock(decodeThreads_->mutex);
        --decodeThreads_->running;
        throw;
    }
    // After a timeout, `finished` is checked under the lock. A decode that ended between the
    // timeout and the lock still gives its result through get() below, for example one ending at
    // 5001 ms with a 5000 ms deadline.
    if (result.wait_for(deadline) != std::future_status::ready) {
        std::lock_guard lock(decodeThreads_->mutex);
        if (!job->finished) {
            job->abandoned = true;
            ++decodeThreads_->abandoned;
            // This stops every later decodeWith on this decoder. decode() sees it and puts the
            // path on the careful list.
            decoder->stuck = true;
            qCWarning(Log::storage(),
                      "Decoding frame %lld of segment %s did not end within %lld ms: its file is decoded on "
                      "one thread from now on",
                      static_cast<long long>(index), segmentPath.c_str(),
                      static_cast<long long>(deadline.count()));
            return std::nullopt;
        }
    }
    return result.get();
}

std::string FrameImageLoader::cacheKey(const std::string& segmentPath, std::int64_t frameID,
                                       Size size) const {
    // The path is part of the key, so a rewritten file under a new name never serves an old picture.
    return std::to_string(frameID) + "-" + rawValue(size) + "-" +
           std::to_string(std::hash<std::string>()(segmentPath));
}

bool FrameImageLoader::droppedSince(const std::string& segmentPath, std::uint64_t moment) const {
    const auto found = forgottenAt_.find(segmentPath);
    // Example: image() takes drops_ = 5, then forget() of its path stores 6. Since 6 > 5, the
    // picture decoded meanwhile is not cached.
    return removedAllAt_ > moment || (found != forgottenAt_.end() && found->second > moment);
}

void FrameImageLoader::touch(const std::string& generatorKey) {
    // Moves the key to the back of order_. The linear erase runs over at most maximumOpenDecoders
    // + 1 keys.
    std::erase(order_, generatorKey);
    order_.push_back(generatorKey);
    lastAsked_ = std::chrono::steady_clock::now();
}

void FrameImageLoader::releaseWhenIdle() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        // With nothing held, the wait has no time limit until generator(), image() or the
        // destructor notifies held_.
        if (generators_.empty() && cache_.isEmpty()) {
            held_.wait(lock);
            continue;
        }
        // Computed again on each pass because a request may move lastAsked_ during the wait.
        // Example: with a 30 s lifetime, asked at t and again at t+20, the release happens at
        // t+50.
        const std::chrono::steady_clock::time_point due = lastAsked_ + idleLifetime_;
        if (std::chrono::steady_clock::now() < due) {
            held_.wait_until(lock, due);
            continue;
        }
        // Moving the map out lets the decoders be destroyed after the unlock. The clear() then
        // leaves the moved-from map in a known empty state.
        std::map<std::string, std::shared_ptr<Decoder>> idle = std::move(generators_);
        generators_.clear();
        order_.clear();
        // The newest thumbnails are not touched here and stay across idle releases.
        cache_.clear();
        keysByPath_.clear();
        // Closing a decoder joins its threads: outside the lock, after any decode still using it.
        lock.unlock();
        idle.clear();
        // The codecs' threads are made anew for each decoder, and glibc may have given each an arena
        // of its own that keeps its high-water mark: trimmed, the resident size falls back.
        malloc_trim(0);
        // Relocked before `ending_` is tested again in the loop.
        lock.lock();
    }
}

std::shared_ptr<FrameImageLoader::Decoder> FrameImageLoader::generator(const std::string& segmentPath,
                                                                       Size size, bool fresh) {
    // The lock is released while the file opens, so two callers may each open a decoder for one
    // key. The later one replaces the earlier in generators_, and the earlier lives on with
    // whoever holds it.
    const std::string key = segmentPath + "|" + rawValue(size);
    {
        std::lock_guard lock(mutex_);
        if (!fresh) {
            if (auto found = generators_.find(key); found != generators_.end()) {
                touch(key);
                return found->second;
            }
        }
    }
    auto decoder = std::make_shared<Decoder>();
    decoder->size = size;
    {
        std::lock_guard lock(mutex_);
        // A fresh decoder opened after a failure is careful because decode() adds the path before
        // asking for it.
        if (carefulPaths_.contains(segmentPath)) {
            decoder->mode = platform::DecodeMode::careful;
        }
    }
    // When opening fails, reader stays null and frames stays 0. The decoder is still stored, so
    // repeat requests fail fast until a fresh try, a forget, or an idle release.
    try {
        decoder->reader = files_.openReader(framesDirectory_ / segmentPath, decoder->mode);
        decoder->frames = decoder->reader->frameCount();
    } catch (const std::exception& error) {
        // A missing or unreadable file shows as a failed decode.
        qCWarning(Log::storage(), "Opening segment %s failed: %s", segmentPath.c_str(), error.what());
    }
    std::lock_guard lock(mutex_);
    generators_[key] = decoder;
    touch(key);
    // Example: an eleventh key drops the least recently used one. Callers still holding that
    // decoder keep it alive.
    while (order_.size() > maximumOpenDecoders) {
        generators_.erase(order_.front());
        order_.pop_front();
    }
    // Wakes the releaser so that it switches from its untimed wait to the idle deadline.
    held_.notify_all();
    return decoder;
}

std::optional<QImage> FrameImageLoader::image(const std::string& segmentPath, std::int64_t index,
                                              std::int64_t frameID, Size size) {
    const QString key = QString::fromStdString(cacheKey(segmentPath, frameID, size));
    std::uint64_t started;
    {
        std::lock_guard lock(mutex_);
        lastAsked_ = std::chrono::steady_clock::now();
        // The cache owns the stored image, so a shallow copy is taken before the lock is released.
        if (const QImage* cached = cache_.object(key)) {
            return *cached;
        }
        // Newest thumbnails match by index and path, not by frame ID, and are not copied into the
        // cache.
        if (size == Size::thumbnail) {
            const auto kept = std::find_if(newest_.begin(), newest_.end(), [&](const NewestPicture& newest) {
                return newest.isFrame(segmentPath, index);
            });
            if (kept != newest_.end()) {
                return kept->thumbnail;
            }
        }
        // This snapshot is compared after the unlocked decode to detect a drop that happened
        // meanwhile.
        started = drops_;
    }
    std::optional<QImage> picture = decode(segmentPath, index, size);
    if (!picture) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    if (!droppedSince(segmentPath, started)) {
        // Cost in bytes at 4 per pixel. Example: 520×293 gives 609,440.
        const qsizetype cost = static_cast<qsizetype>(picture->width()) * picture->height() * 4;
        cache_.insert(key, new QImage(*picture), cost);
        // Keys that QCache later evicts stay in this set, and forget() removing a missing key does
        // nothing.
        keysByPath_[segmentPath].insert(key);
        held_.notify_all();
    }
    return picture;
}

std::optional<QImage> FrameImageLoader::decode(const std::string& segmentPath, std::int64_t index,
                                               Size size) {
    const std::shared_ptr<Decoder> open = generator(segmentPath, size, false);
    if (std::optional<ostrel::BGRAImage> frame = decodeWith(open, index, segmentPath)) {
        return picture(std::move(*frame));
    }
    // A frame the file did not list when the decoder opened is no sign of damage: the decoder looks for
    // frames appended since by itself, so the file may have been rewritten under the same name. One it
    // listed that fails, or a decode that did not end, is.
    if (open->stuck || (open->reader && index < open->frames)) {
        std::lock_guard lock(mutex_);
        carefulPaths_.insert(segmentPath);
    }
    // One fresh try.
    std::optional<ostrel::BGRAImage> frame =
        decodeWith(generator(segmentPath, size, true), index, segmentPath);
    return frame ? std::optional<QImage>(picture(std::move(*frame))) : std::nullopt;
}

QFuture<std::optional<QImage>> FrameImageLoader::imageAsync(const std::string& segmentPath,
                                                            std::int64_t index, std::int64_t frameID,
                                                            Size size) {
    // Arguments are captured by value because the task can outlive the caller's strings.
    return QtConcurrent::run(&pool_, [this, segmentPath, index, frameID, size] {
        return image(segmentPath, index, frameID, size);
    });
}

void FrameImageLoader::keepNewest(const std::string& segmentPath, std::int64_t index,
                                  const ostrel::BGRAImageView& picture) {
    if (!picture.isValid()) {
        return;
    }
    // This wraps the caller's bytes without copying them, and both branches below produce an image
    // with pixels of its own.
    const QImage whole(picture.data, picture.width, picture.height,
                       static_cast<qsizetype>(picture.bytesPerRow), QImage::Format_RGB32);
    const int edge = maximumEdge(Size::thumbnail);
    // As a decode at that size: fitted into the box, never enlarged; a copy, never the caller's pixels.
    QImage thumbnail = whole.width() > edge || whole.height() > edge
                           ? whole.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           : whole.copy();
    std::lock_guard lock(mutex_);
    // Keeps one entry per frame. The newer picture goes to the back as the newest.
    std::erase_if(newest_, [&](const NewestPicture& newest) { return newest.isFrame(segmentPath, index); });
    newest_.push_back({segmentPath, index, std::move(thumbnail)});
    // Example: a ninth distinct frame pushes out the oldest.
    while (newest_.size() > newestKept) {
        newest_.pop_front();
    }
}

void FrameImageLoader::forget(const std::string& segmentPath) {
    const std::string prefix = segmentPath + "|";
    std::lock_guard lock(mutex_);
    std::erase_if(generators_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
    std::erase_if(order_, [&](const std::string& key) { return key.starts_with(prefix); });
    if (auto found = keysByPath_.find(segmentPath); found != keysByPath_.end()) {
        for (const QString& key : found->second) {
            cache_.remove(key);
        }
        keysByPath_.erase(found);
    }
    std::erase_if(newest_, [&](const NewestPicture& newest) { return newest.segmentPath == segmentPath; });
    // The pre-increment gives this drop a number above every snapshot image() has already taken.
    forgottenAt_[segmentPath] = ++drops_;
    // Dropping the mark lets a rewritten file open threaded again.
    carefulPaths_.erase(segmentPath);
}

void FrameImageLoader::removeAll() {
    std::lock_guard lock(mutex_);
    generators_.clear();
    order_.clear();
    keysByPath_.clear();
    cache_.clear();
    newest_.clear();
    // The per-path marks can go because removedAllAt_ now exceeds every earlier snapshot, and
    // later snapshots are all above the old marks.
    forgottenAt_.clear();
    carefulPaths_.clear();
    removedAllAt_ = ++drops_;
}

} // namespace vesperline
