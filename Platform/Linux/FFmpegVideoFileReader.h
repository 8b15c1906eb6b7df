#pragma once

#include "Platform/Linux/FFmpegSupport.h"
#include "Platform/VideoFileReader.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace vesperline::platform {

// Decodes frames of a segment file by index. Opening reads every packet header once (a segment is
// small) to learn which frames the file lists and where its keyframes are; a frame is then decoded
// from the keyframe before it, or straight on from the last decoded frame when that is nearer.
// A frame asked for past the listed ones may have been appended since (the segment the recorder is
// writing): the reader then lists the frames the file has gained, and goes on decoding from where it
// stands, so following the newest frame of a growing file costs one frame each, not all since the
// keyframe.
class FFmpegVideoFileReader final : public VideoFileReader {
  public:
    // Throws `MediaError`.
    explicit FFmpegVideoFileReader(const std::filesystem::path& file, DecodeMode mode = DecodeMode::threaded);
    ~FFmpegVideoFileReader() override;
    FFmpegVideoFileReader(const FFmpegVideoFileReader&) = delete;
    FFmpegVideoFileReader& operator=(const FFmpegVideoFileReader&) = delete;

    std::int64_t frameCount() const override;
    std::optional<ostrel::BGRAImage> decodeFrame(std::int64_t index, int maxWidth = 0,
                                                 int maxHeight = 0) override;

  private:
    struct Sample {
        std::int64_t pts = AV_NOPTS_VALUE; // in the stream's time base; none for a frame not listed
        std::int64_t position = -1;        // of its packet in the file
        int size = 0;
        bool isKey = false;
        bool operator==(const Sample&) const = default;
    };
    // Which file the path named, and how long it was, when the frames were listed.
    struct FileState {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        bool operator==(const FileState&) const = default;
    };

    // Coded bytes per pixel and frame below which frames hold little change: a 1080p typing frame
    // is about 0.005 (10 KB), a scrolled page 0.07 to 0.13 (150 to 280 KB).
    static constexpr double bytesPerPixelOfLittleChange = 0.02;

    static std::optional<FileState> fileState(const std::filesystem::path& file);
    // Opens `file` for the demuxer only when it is a regular file: opened without waiting (a FIFO in
    // its place would otherwise hold the reader until a writer comes) and judged by what was opened,
    // which is what the demuxer then reads; `state` tells which file that was. Throws `MediaError`.
    static ffmpeg::InputPtr openInput(const std::filesystem::path& file, FileState& state);
    // A decoder for the stream on `threadCount` threads of `threadType` (0: none). Throws `MediaError`.
    ffmpeg::CodecContextPtr openDecoder(int threadCount, int threadType) const;
    // The frame a packet of the stream holds (its index and sample), or none for one cut short.
    std::optional<std::pair<std::int64_t, Sample>> sampleOf(const AVPacket& packet) const;
    // Lists the frames `input` reads from where it stands to its end into `samples`; returns the
    // bytes of their coded pictures.
    std::int64_t listSamples(AVFormatContext* input, std::vector<Sample>& samples);
    // Puts `input` just past the packet of a listed frame, reading that packet to check it is the one
    // listed; false when it is not there.
    bool stepPast(AVFormatContext* input, std::int64_t index);
    // When the file grew in place since its frames were listed, lists the frames it gained and reads
    // on from the grown file, keeping the decoder where it stands when it can go on. The file must
    // still hold the last listed frame where it was; a file replaced, shortened or rewritten is left
    // to a reader of its own.
    void learnAppendedFrames();
    bool seekTo(std::int64_t index);
    // Feeds packets until the decoder gives the frame presented at `pts`; false at the end, on an
    // error, or once it has read more packets than the file lists frames (a damaged file's demuxer
    // may go round in circles).
    bool decodeUntil(std::int64_t pts);
    ostrel::BGRAImage toBGRA(const AVFrame& frame, int maxWidth, int maxHeight);

    const std::filesystem::path file_;
    FileState listed_;
    ffmpeg::InputPtr format_;
    int streamIndex_ = -1;
    ffmpeg::CodecContextPtr codec_;
    ffmpeg::PacketPtr packet_;
    ffmpeg::FramePtr frame_;
    ffmpeg::ScalerPtr scaler_;
    std::vector<Sample> samples_; // by frame index
    std::int64_t nextIndex_ = -1; // the frame the decoder gives next without a seek; -1 after a seek
    // The listed frame whose packet the decoder was fed last since the seek; -1 when none, or when it
    // was fed one the listing does not hold.
    std::int64_t lastFed_ = -1;
    bool endOfFile_ = false;
};

} // namespace vesperline::platform
