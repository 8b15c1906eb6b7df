/*
 * Encodes images into a fragmented MP4 file with libx265 on a worker thread. The constructor
 * starts the worker, which opens the encoder and file, reports through a promise, then runs
 * `encodeLoop`. `appendFrame` converts each BGRA image to YUV 4:2:0 on the caller's thread and
 * queues it in `waiting_`. The worker encodes each queued frame and flushes every packet as its
 * own fragment. `finish` lets the worker drain the queue and encoder and write the trailer;
 * `cancel` and the destructor stop it at once. `mutex_` guards the status, error, queues and
 * flags, and `changed_` is notified after each change.
 */
#include "Platform/Linux/FFmpegVideoFileWriter.h"

#include "Support/PrivateFiles.h"

#include <malloc.h>
#include <pthread.h>

#include <future>
#include <system_error>

namespace vesperline::platform {

using namespace ffmpeg;

FFmpegVideoFileWriter::FFmpegVideoFileWriter(const std::filesystem::path& file,
                                             const VideoEncoderSettings& settings, const X265Options& options)
    : settings_(settings), packet_(av_packet_alloc()) {
    // YUV 4:2:0 keeps one chroma sample per 2x2 block, so an odd width or height is refused before
    // any thread starts.
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2) {
        throw MediaError(MediaError::Kind::other, "Output size " + std::to_string(settings.width) + "x" +
                                                      std::to_string(settings.height) + " is not even");
    }
    // The encoder is opened on the worker: the threads libx265 starts then take the worker's name
    // (a new thread starts with its creator's), so per-thread figures count their work as encoding.
    std::promise<void> opening;
    std::future<void> opened = opening.get_future();
    // `file` and `options` are taken by reference: only `open` uses them, and it ends before the
    // constructor's wait on `opened` returns.
    worker_ = std::thread([this, &file, &options, opening = std::move(opening)]() mutable {
        pthread_setname_np(pthread_self(), "vl-encoder");
        try {
            open(file, options);
        } catch (...) {
            opening.set_exception(std::current_exception());
            return;
        }
        opening.set_value();
        encodeLoop();
    });
    // The worker has already returned when `opened` holds an exception. It must still be joined,
    // since a joinable `std::thread` destroyed while unwinding calls `std::terminate`.
    try {
        opened.get();
    } catch (...) {
        worker_.join();
        throw;
    }
}

void FFmpegVideoFileWriter::open(const std::filesystem::path& file, const X265Options& options) {
    try {
        check(avformat_alloc_output_context2(&format_, nullptr, "mp4", file.c_str()),
              "Could not create the MPEG-4 writer");
        openEncoder(settings_, options);
        openFile(file);
    } catch (...) {
        // Judged before `closeFile`, which nulls `format_`. A set `pb` means this call created the
        // file, so only then is it removed.
        const bool created = format_ && format_->pb;
        closeFile();
        codec_.reset();
        if (created) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
        throw;
    }
}

// The worker uses `format_` and `codec_`, so it is stopped first. After `writeTrailer`, `pb` is
// already closed and `closeFile` only frees the context. Otherwise the file is closed without a
// trailer.
FFmpegVideoFileWriter::~FFmpegVideoFileWriter() {
    stopWorker();
    closeFile();
    codec_.reset();
    // The encoder's threads are made anew for each segment, and glibc may give each one an arena of
    // its own that keeps its high-water mark after the encoder frees its hundred megabytes: handed
    // back here, the program's resident size falls back after every segment instead of creeping up.
    malloc_trim(0);
}

void FFmpegVideoFileWriter::openEncoder(const VideoEncoderSettings& settings, const X265Options& options) {
    const AVCodec* encoder = avcodec_find_encoder_by_name("libx265");
    if (!encoder) {
        throw MediaError(MediaError::Kind::other, "The libx265 encoder is not available");
    }
    codec_.reset(avcodec_alloc_context3(encoder));
    AVCodecContext* c = codec_.get();
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // Frame i is presented at i seconds.
    c->time_base = AVRational{1, 1};
    c->framerate = AVRational{1, 1};
    c->gop_size = options.keyFrameInterval;
    // Without B-frames, packets leave the encoder in presentation order, one per frame.
    c->max_b_frames = 0;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* codecOptions = nullptr;
    av_dict_set(&codecOptions, "preset", options.preset.c_str(), 0);
    av_dict_set(&codecOptions, "crf", std::to_string(options.crf).c_str(), 0);
    av_dict_set(&codecOptions, "x265-params", options.parameters().c_str(), 0);
    // The dictionary is freed before `check` can throw, so it is never leaked.
    const int opened = avcodec_open2(c, encoder, &codecOptions);
    av_dict_free(&codecOptions);
    check(opened, "Could not open the HEVC encoder");
}

void FFmpegVideoFileWriter::openFile(const std::filesystem::path& file) {
    stream_ = avformat_new_stream(format_, nullptr);
    if (!stream_) {
        throw MediaError(MediaError::Kind::other, "Could not add the video track");
    }
    check(avcodec_parameters_from_context(stream_->codecpar, codec_.get()),
          "Could not set up the video track");
    // `hvc1` marks the parameter sets as kept in the track's sample description rather than in the
    // stream.
    stream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    stream_->time_base = codec_->time_base;
    // FFmpeg creates files readable by everyone; one made beforehand keeps its mode when opened.
    ostrel::PrivateFiles::prepare(file);
    const int opened = avio_open(&format_->pb, file.c_str(), AVIO_FLAG_WRITE);
    // `prepare` may already have made the file, so a failed open removes it.
    if (opened < 0) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    check(opened, "Could not create " + file.string());
    // An empty movie header, then one fragment per frame flushed by hand (see encode).
    AVDictionary* muxerOptions = nullptr;
    av_dict_set(&muxerOptions, "movflags", "frag_custom+empty_moov+default_base_moof", 0);
    const int written = avformat_write_header(format_, &muxerOptions);
    av_dict_free(&muxerOptions);
    check(written, "Could not write the file header");
    // Flushed so the header is in the file before the first frame, and a reader can open the file
    // while it is still being written.
    avio_flush(format_->pb);
}

VideoFileWriter::Status FFmpegVideoFileWriter::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::optional<std::string> FFmpegVideoFileWriter::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// Reads shared state without locking, so callers must hold `mutex_`. `maxWaitingFrames` bounds how
// far the caller may run ahead of the encoder.
bool FFmpegVideoFileWriter::isReady() const {
    return status_ == Status::writing && !finishing_ && waiting_.size() < maxWaitingFrames;
}

bool FFmpegVideoFileWriter::isReadyForMoreFrames() const {
    std::lock_guard lock(mutex_);
    return isReady();
}

bool FFmpegVideoFileWriter::waitUntilReady(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate also wakes on failure, cancellation or finishing, so the wait does not run to
    // its timeout. The result is false in those cases and on timeout.
    changed_.wait_for(lock, timeout,
                      [this] { return isReady() || status_ != Status::writing || finishing_; });
    return isReady();
}

// The conversion runs outside the lock, so the worker keeps encoding meanwhile. The status is
// checked again before queueing because the worker may have failed or been stopped during the
// conversion.
bool FFmpegVideoFileWriter::appendFrame(const ostrel::BGRAImageView& image, std::int64_t seconds) {
    {
        std::lock_guard lock(mutex_);
        if (status_ != Status::writing || finishing_) {
            return false;
        }
    }
    FramePtr frame;
    try {
        frame = convert(image, seconds);
    } catch (const MediaError& error) {
        fail(error.what());
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (status_ != Status::writing) {
            return false;
        }
        waiting_.push_back(std::move(frame));
    }
    changed_.notify_all();
    return true;
}

FramePtr FFmpegVideoFileWriter::convert(const ostrel::BGRAImageView& image, std::int64_t seconds) {
    if (!image.isValid()) {
        throw MediaError(MediaError::Kind::other, "The image to append is empty");
    }
    SwsContext* previous = scaler_.get();
    // `scaler_` hands its context to `sws_getCachedContext`, which returns it when sizes and
    // formats match or else a new one. Only a new context gets the BT.709 setup.
    SwsContext* scaler =
        sws_getCachedContext(scaler_.release(), image.width, image.height, AV_PIX_FMT_BGRA, settings_.width,
                             settings_.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    scaler_.reset(scaler);
    if (!scaler) {
        throw MediaError(MediaError::Kind::other, "Could not scale the image");
    }
    if (scaler != previous) {
        setBT709(scaler, true);
    }
    FramePtr frame;
    {
        std::lock_guard lock(mutex_);
        // Spare frames have the output size, which `settings_` fixes, so they can be reused as
        // they are.
        if (!spare_.empty()) {
            frame = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!frame) {
        frame.reset(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = settings_.width;
        frame->height = settings_.height;
        check(av_frame_get_buffer(frame.get(), 0), "Could not allocate a frame");
    }
    const std::uint8_t* source[1] = {image.data};
    const int sourceStride[1] = {static_cast<int>(image.bytesPerRow)};
    sws_scale(scaler, source, sourceStride, 0, image.height, frame->data, frame->linesize);
    frame->pts = seconds;
    frame->pict_type = AV_PICTURE_TYPE_NONE; // let the encoder choose, also for a reused frame
    return frame;
}

// Returns without completing on stop or failure. The loop breaks only when finishing with an empty
// queue, so every queued frame is encoded before the trailer.
void FFmpegVideoFileWriter::encodeLoop() {
    for (;;) {
        FramePtr frame;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || finishing_ || !waiting_.empty(); });
            if (stopping_ || status_ != Status::writing) {
                return;
            }
            if (waiting_.empty()) {
                break; // finishing with nothing left to encode
            }
            frame = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // Wakes `waitUntilReady` callers: the queue now has room.
        changed_.notify_all(); // room for the next frame
        try {
            encode(frame.get());
        } catch (const MediaError& error) {
            fail(error.what());
            return;
        }
        // The encoder keeps its own copy; a frame nothing else refers to can take the next image.
        if (av_frame_is_writable(frame.get())) {
            std::lock_guard lock(mutex_);
            if (spare_.size() <= maxWaitingFrames) {
                spare_.push_back(std::move(frame));
            }
        }
    }
    try {
        // A null frame tells the encoder the stream ends, and it gives out the frames it still
        // holds.
        encode(nullptr);
        writeTrailer();
    } catch (const MediaError& error) {
        fail(error.what());
        return;
    }
    std::lock_guard lock(mutex_);
    status_ = Status::completed;
}

void FFmpegVideoFileWriter::encode(const AVFrame* frame) {
    check(avcodec_send_frame(codec_.get(), frame), "Could not encode a frame");
    // One frame sent may yield no packet or several; the loop collects them until the encoder
    // wants more input or has ended.
    for (;;) {
        AVPacket* packet = packet_.get();
        const int received = avcodec_receive_packet(codec_.get(), packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return;
        }
        check(received, "Could not encode a frame");
        // The muxer picks its own time scale: rescale, and give every frame one second.
        av_packet_rescale_ts(packet, codec_->time_base, stream_->time_base);
        packet->duration = av_rescale_q(1, codec_->time_base, stream_->time_base);
        packet->stream_index = stream_->index;
        const int written = av_write_frame(format_, packet);
        av_packet_unref(packet);
        check(written, "Could not write a frame");
        // With `frag_custom`, a null packet closes the current fragment, so each frame becomes
        // readable as soon as it is written.
        check(av_write_frame(format_, nullptr), "Could not write a fragment");
        avio_flush(format_->pb);
        // `avio_flush` returns nothing, so a write error is read from `pb->error`.
        check(format_->pb->error, "Could not write a fragment");
    }
}

void FFmpegVideoFileWriter::writeTrailer() {
    check(av_write_trailer(format_), "Could not complete the file");
    check(avio_closep(&format_->pb), "Could not complete the file");
}

// Blocks until the worker has encoded the queue and written the trailer, leaving the status
// completed or failed. Does nothing when not writing or already finishing.
void FFmpegVideoFileWriter::finish() {
    {
        std::lock_guard lock(mutex_);
        if (status_ != Status::writing || finishing_) {
            return;
        }
        finishing_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

// The file is left without a trailer, and the destructor closes it.
void FFmpegVideoFileWriter::cancel() {
    stopWorker();
    std::lock_guard lock(mutex_);
    if (status_ == Status::writing) {
        status_ = Status::cancelled;
    }
}

// Clearing the queue drops frames not yet encoded. When `finish` has already joined the worker,
// `joinable` is false and the join is skipped.
void FFmpegVideoFileWriter::stopWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    changed_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

// Also used by `open`'s cleanup, where the file or context may not exist yet. `avio_closep` nulls
// `pb`.
void FFmpegVideoFileWriter::closeFile() {
    if (!format_) {
        return;
    }
    if (format_->pb) {
        avio_closep(&format_->pb);
    }
    avformat_free_context(format_);
    format_ = nullptr;
}

// Called from both threads. Only the first failure's reason is kept; each call still empties the
// queue and wakes waiters.
void FFmpegVideoFileWriter::fail(const std::string& reason) {
    {
        std::lock_guard lock(mutex_);
        if (status_ == Status::writing) {
            status_ = Status::failed;
            error_ = reason;
        }
        waiting_.clear();
    }
    changed_.notify_all();
}

} // namespace vesperline::platform
