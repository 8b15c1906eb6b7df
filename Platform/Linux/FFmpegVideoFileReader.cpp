#include "Platform/Linux/FFmpegVideoFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace vesperline::platform {

using namespace ffmpeg;

FFmpegVideoFileReader::FFmpegVideoFileReader(const std::filesystem::path& file, DecodeMode mode)
    : file_(file), packet_(av_packet_alloc()), frame_(av_frame_alloc()) {
    // Taken before the file is read: had it grown in between, the next look at it finds nothing new.
    format_ = openInput(file, listed_);
    AVFormatContext* input = format_.get();
    check(avformat_find_stream_info(input, nullptr), "Could not read " + file.string());
    streamIndex_ = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex_ < 0 || !avcodec_find_decoder(input->streams[streamIndex_]->codecpar->codec_id)) {
        throw MediaError(MediaError::Kind::invalidData, file.string() + " holds no decodable video");
    }
    const std::int64_t codedBytes = listSamples(input, samples_);
    endOfFile_ = true;
    // A picture far from a keyframe takes dozens of frames to reach, and the user waits for it
    // (scrubbing the timeline). Frames of much change (a scrolled page) decode fastest with their
    // rows split over four threads, as the encoder's wavefronts allow. Frames of little change
    // (typing) gain nothing from that, the threads' hand-offs outweigh their work: two of them
    // are decoded at once instead, each starting on the rows its reference already has, for
    // the same memory. The decoder then runs a frame past the one asked for; going on from
    // there still works.
    const AVCodecParameters& stream = *input->streams[streamIndex_]->codecpar;
    const double pixels = double(stream.width) * stream.height;
    const bool littleChange =
        frameCount() > 0 && double(codedBytes) / double(frameCount()) < pixels * bytesPerPixelOfLittleChange;
    if (mode == DecodeMode::careful) {
        // On one thread nothing can wait for another: slice threads over damaged wavefronts can.
        codec_ = openDecoder(1, 0);
    } else {
        codec_ = openDecoder(int(std::clamp(std::thread::hardware_concurrency(), 1u, littleChange ? 2u : 4u)),
                             littleChange ? FF_THREAD_FRAME : FF_THREAD_SLICE);
    }
}

FFmpegVideoFileReader::~FFmpegVideoFileReader() = default;

std::optional<FFmpegVideoFileReader::FileState>
FFmpegVideoFileReader::fileState(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileState{status.st_dev, status.st_ino, status.st_size};
}

InputPtr FFmpegVideoFileReader::openInput(const std::filesystem::path& file, FileState& state) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        throw mediaError("Could not open " + file.string(), AVERROR(errno));
    }
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        throw mediaError("Could not look at " + file.string(), AVERROR(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        throw MediaError(MediaError::Kind::invalidData, file.string() + " is not a regular file");
    }
    state = FileState{status.st_dev, status.st_ino, status.st_size};
    // The demuxer opens the file just judged, whatever takes its name meanwhile.
    const std::string opened = "/proc/self/fd/" + std::to_string(descriptor);
    AVFormatContext* input = nullptr;
    check(avformat_open_input(&input, opened.c_str(), nullptr, nullptr), "Could not open " + file.string());
    return InputPtr(input);
}

CodecContextPtr FFmpegVideoFileReader::openDecoder(int threadCount, int threadType) const {
    const AVCodecParameters* parameters = format_->streams[streamIndex_]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    check(avcodec_parameters_to_context(codec.get(), parameters), "Could not set up the decoder");
    codec->thread_count = threadCount;
    codec->thread_type = threadType;
    check(avcodec_open2(codec.get(), decoder, nullptr), "Could not open the decoder");
    return codec;
}

std::optional<std::pair<std::int64_t, FFmpegVideoFileReader::Sample>>
FFmpegVideoFileReader::sampleOf(const AVPacket& packet) const {
    // A packet cut short by the end of the file does not count as a frame of the file.
    if (packet.stream_index != streamIndex_ || packet.pts == AV_NOPTS_VALUE ||
        (packet.flags & AV_PKT_FLAG_CORRUPT)) {
        return std::nullopt;
    }
    const AVRational timeBase = format_->streams[streamIndex_]->time_base;
    const auto index = static_cast<std::int64_t>(std::llround(av_q2d(timeBase) * packet.pts));
    if (index < 0) {
        return std::nullopt;
    }
    return std::pair{index,
                     Sample{packet.pts, packet.pos, packet.size, (packet.flags & AV_PKT_FLAG_KEY) != 0}};
}

std::int64_t FFmpegVideoFileReader::listSamples(AVFormatContext* input, std::vector<Sample>& samples) {
    std::int64_t codedBytes = 0;
    while (av_read_frame(input, packet_.get()) >= 0) {
        if (const auto listed = sampleOf(*packet_)) {
            const auto& [index, sample] = *listed;
            codedBytes += sample.size;
            if (static_cast<std::size_t>(index) >= samples.size()) {
                samples.resize(index + 1);
            }
            samples[index] = sample;
        }
        av_packet_unref(packet_.get());
    }
    return codedBytes;
}

bool FFmpegVideoFileReader::stepPast(AVFormatContext* input, std::int64_t index) {
    const Sample& wanted = samples_[index];
    if (av_seek_frame(input, streamIndex_, wanted.pts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) {
        return false;
    }
    while (av_read_frame(input, packet_.get()) >= 0) {
        const bool ours = packet_->stream_index == streamIndex_;
        const auto read = sampleOf(*packet_);
        av_packet_unref(packet_.get());
        if (ours) {
            return read && read->first == index && read->second == wanted;
        }
    }
    return false;
}

void FFmpegVideoFileReader::learnAppendedFrames() {
    const std::optional<FileState> now = fileState(file_);
    if (!now || *now == listed_) {
        return;
    }
    const bool grownInPlace =
        now->device == listed_.device && now->inode == listed_.inode && now->size > listed_.size;
    listed_ = *now;
    if (!grownInPlace || samples_.empty()) {
        return;
    }
    // The demuxer learns a fragmented file's frames from the fragment headers it reads on opening.
    ffmpeg::InputPtr grown;
    FileState opened;
    try {
        grown = openInput(file_, opened);
    } catch (const MediaError&) {
        return;
    }
    if (opened.device != listed_.device || opened.inode != listed_.inode) {
        return;
    }
    const AVStream* before = format_->streams[streamIndex_];
    if (grown->nb_streams <= unsigned(streamIndex_) ||
        av_cmp_q(grown->streams[streamIndex_]->time_base, before->time_base) != 0 ||
        grown->streams[streamIndex_]->codecpar->codec_id != before->codecpar->codec_id) {
        return;
    }
    // The last listed frame is the last of `samples_`: listing starts on from its packet.
    std::vector<Sample> samples = samples_;
    if (!stepPast(grown.get(), frameCount() - 1)) {
        return;
    }
    listSamples(grown.get(), samples);
    if (samples.size() == samples_.size()) {
        return;
    }
    // Going on needs the decoder undrained, fed only listed packets, and the grown file put just
    // past the last of them.
    const bool goOn = nextIndex_ >= 0 && !endOfFile_ && lastFed_ >= 0 && stepPast(grown.get(), lastFed_);
    format_ = std::move(grown);
    samples_ = std::move(samples);
    if (!goOn) {
        nextIndex_ = -1;
    }
    // A growing file is read at its newest frame again and again. Frame threads hold each frame back
    // until the next packet or the end of the file, and the end drains the decoder, so every such
    // read would decode again from the keyframe; slice threads give a frame as soon as its packet.
    if (codec_->thread_type == FF_THREAD_FRAME) {
        try {
            codec_ =
                openDecoder(int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)), FF_THREAD_SLICE);
            nextIndex_ = -1;
        } catch (const MediaError&) {
            // The frame threads still decode every frame, each from its keyframe.
        }
    }
}

std::int64_t FFmpegVideoFileReader::frameCount() const {
    return static_cast<std::int64_t>(samples_.size());
}

std::optional<ostrel::BGRAImage> FFmpegVideoFileReader::decodeFrame(std::int64_t index, int maxWidth,
                                                                    int maxHeight) {
    if (index >= frameCount()) {
        learnAppendedFrames();
    }
    if (index < 0 || index >= frameCount() || samples_[index].pts == AV_NOPTS_VALUE) {
        return std::nullopt;
    }
    // Going on from the last decoded frame beats a seek unless a keyframe lies in between.
    bool goOn = nextIndex_ >= 0 && nextIndex_ <= index && !endOfFile_;
    for (std::int64_t i = std::max<std::int64_t>(nextIndex_ + 1, 0); goOn && i <= index; ++i) {
        goOn = !samples_[i].isKey;
    }
    if (!goOn && !seekTo(index)) {
        nextIndex_ = -1;
        return std::nullopt;
    }
    if (!decodeUntil(samples_[index].pts)) {
        nextIndex_ = -1;
        return std::nullopt;
    }
    nextIndex_ = index + 1;
    return toBGRA(*frame_, maxWidth, maxHeight);
}

bool FFmpegVideoFileReader::seekTo(std::int64_t index) {
    avcodec_flush_buffers(codec_.get());
    endOfFile_ = false;
    lastFed_ = -1;
    return av_seek_frame(format_.get(), streamIndex_, samples_[index].pts, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool FFmpegVideoFileReader::decodeUntil(std::int64_t pts) {
    AVCodecContext* codec = codec_.get();
    // Every frame of the file, and the frames decoder threads hold back, at the most.
    const std::int64_t packetLimit = frameCount() + codec->thread_count + 16;
    std::int64_t packetsRead = 0;
    for (;;) {
        const int received = avcodec_receive_frame(codec, frame_.get());
        if (received == 0) {
            const bool damaged = frame_->decode_error_flags != 0 || (frame_->flags & AV_FRAME_FLAG_CORRUPT);
            const std::int64_t shown =
                frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : frame_->pts;
            if (shown == pts) {
                return !damaged;
            }
            if (shown > pts) {
                return false;
            }
            continue;
        }
        if (received != AVERROR(EAGAIN) || endOfFile_) {
            return false;
        }
        if (++packetsRead > packetLimit) {
            return false;
        }
        if (av_read_frame(format_.get(), packet_.get()) < 0) {
            endOfFile_ = true;
            avcodec_send_packet(codec, nullptr); // drain what the decoder still holds
            continue;
        }
        if (packet_->stream_index == streamIndex_) {
            const auto listed = sampleOf(*packet_);
            const bool isListed = listed && static_cast<std::size_t>(listed->first) < samples_.size() &&
                                  samples_[listed->first] == listed->second;
            lastFed_ = isListed ? listed->first : -1;
            // A packet the decoder refuses leaves its frame out; the frames after it still count.
            avcodec_send_packet(codec, packet_.get());
        }
        av_packet_unref(packet_.get());
    }
}

ostrel::BGRAImage FFmpegVideoFileReader::toBGRA(const AVFrame& frame, int maxWidth, int maxHeight) {
    double scale = 1.0;
    if (maxWidth > 0) {
        scale = std::min(scale, static_cast<double>(maxWidth) / frame.width);
    }
    if (maxHeight > 0) {
        scale = std::min(scale, static_cast<double>(maxHeight) / frame.height);
    }
    const int width = std::max(1, static_cast<int>(std::lround(frame.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(frame.height * scale)));
    SwsContext* previous = scaler_.get();
    SwsContext* scaler = sws_getCachedContext(scaler_.release(), frame.width, frame.height,
                                              static_cast<AVPixelFormat>(frame.format), width, height,
                                              AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
    scaler_.reset(scaler);
    ostrel::BGRAImage image = ostrel::BGRAImage::toBeFilled(width, height);
    if (!scaler) {
        throw MediaError(MediaError::Kind::other, "Could not convert a decoded frame");
    }
    if (scaler != previous) {
        setBT709(scaler, false);
    }
    std::uint8_t* destination[1] = {image.pixels.data()};
    const int destinationStride[1] = {static_cast<int>(image.bytesPerRow)};
    // The picture is not cleared first: one the scaler did not fill whole is no picture.
    if (sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, destination, destinationStride) !=
        height) {
        throw MediaError(MediaError::Kind::other, "Could not convert a decoded frame");
    }
    return image;
}

} // namespace vesperline::platform
