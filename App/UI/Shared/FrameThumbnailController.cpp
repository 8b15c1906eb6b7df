/*
 * Tracks the thumbnail of one frame. setFrame, setShown and reload decide when a picture is asked
 * for, and request sends one asynchronous ask tagged with the current generation. answered then
 * either stores the picture, restarts the single-shot retry timer (whose timeout calls request
 * again), or marks the frame failed. cancel bumps the generation so late answers are dropped, and
 * each state change emits changed so content() is read anew.
 */
#include "UI/Shared/FrameThumbnailController.h"

#include "Runtime/WhenFinished.h"
#include "Store/FrameImageLoader.h"
#include "Store/FutureOutcome.h"

namespace vesperline {

FrameThumbnailController::FrameThumbnailController(ImageSource source, const ostrel::Clock& clock,
                                                   std::chrono::milliseconds retryDelay, QObject* parent)
    : QObject(parent), source_(std::move(source)), clock_(clock) {
    retryTimer_.setSingleShot(true);
    retryTimer_.setInterval(retryDelay);
    // A timeout goes straight to request, so a retry sends another ask without resetting the
    // request count that load set.
    connect(&retryTimer_, &QTimer::timeout, this, &FrameThumbnailController::request);
}

FrameThumbnailController::ImageSource FrameThumbnailController::thumbnails(FrameImageLoader& loader) {
    return [&loader](const std::string& segmentPath, std::int64_t index, std::int64_t frameID) {
        return loader.imageAsync(segmentPath, index, frameID, FrameImageLoader::Size::thumbnail);
    };
}

void FrameThumbnailController::setFrame(const ostrel::FrameSummary& frame) {
    // Same id: only the summary's fields are refreshed, keeping the picture, any load under way
    // and its pending retries.
    const bool sameMoment = frame_ && frame_->id == frame.id;
    frame_ = frame;
    if (sameMoment) {
        emit changed();
        return;
    }
    // Another moment: work under way is dropped first, so its answer can never land on the new
    // frame.
    cancel();
    image_.reset();
    failed_ = false;
    emit changed();
    if (shown_) {
        load();
    }
}

void FrameThumbnailController::setShown(bool shown) {
    if (shown_ == shown) {
        return;
    }
    shown_ = shown;
    if (!shown) {
        cancel();
    } else if (frame_ && !image_ && !failed_ && !loading_) {
        load();
    }
}

void FrameThumbnailController::reload() {
    cancel();
    image_.reset();
    failed_ = false;
    emit changed();
    if (shown_ && frame_) {
        load();
    }
}

FrameThumbnailController::Content FrameThumbnailController::content() const {
    if (image_) {
        return Content::image;
    }
    if (frame_ && frame_->imageState == ostrel::ImageState::none) {
        return Content::textOnly;
    }
    if (frame_ && frame_->imageState == ostrel::ImageState::segment) {
        return failed_ ? Content::unreadable : Content::loading;
    }
    return Content::unavailable;
}

void FrameThumbnailController::cancel() {
    ++generation_;
    retryTimer_.stop();
    loading_ = false;
}

void FrameThumbnailController::load() {
    // Without both a segment path and an index there is nothing to ask for, so the frame fails at
    // once.
    if (!frame_->segmentPath || !frame_->segmentIndex) {
        failed_ = true;
        emit changed();
        return;
    }
    loading_ = true;
    requests_ = 0;
    request();
}

void FrameThumbnailController::request() {
    ++requests_;
    // Captured by value so the answer can tell whether cancel ran while it was on its way.
    const std::uint64_t generation = generation_;
    whenFinished(source_(*frame_->segmentPath, *frame_->segmentIndex, frame_->id), this,
                 [this, generation](QFuture<std::optional<QImage>> answer) {
                     if (generation != generation_) {
                         return;
                     }
                     // A source that failed outright counts as a picture that could not be read.
                     std::optional<QImage> picture =
                         futureOutcome(answer, "Loading the thumbnail").value_or(std::nullopt);
                     answered(std::move(picture));
                 });
}

void FrameThumbnailController::answered(std::optional<QImage> picture) {
    if (picture) {
        loading_ = false;
        image_ = std::move(picture);
        emit changed();
        return;
    }
    // A missing picture is asked for again only while fewer than three requests were sent and the
    // moment is under 30 s old; a moment 10 s old is retried after each delay until its third
    // request, then fails.
    if (requests_ < maximumRequests && clock_.now() - frame_->timestamp < freshSeconds) {
        retryTimer_.start();
        return;
    }
    loading_ = false;
    failed_ = true;
    emit changed();
}

} // namespace vesperline
