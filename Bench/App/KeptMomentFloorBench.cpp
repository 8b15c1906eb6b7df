// The floor of what the recorder spent on the moments it kept: the work no recorder can do without for
// the same moments, done again here on what the application stored. For each span of time given, over
// the moments kept in it:
//   grab    one shared-memory grab of the screen at the stored picture's size, made opaque as the
//           stream makes it, per moment kept with a picture;
//   ocr     text recognition of the stored picture (decoded from its segment) in the region the
//           recorder read, per moment whose text came from recognition; the coding's small noise
//           makes it slower than on the grabbed picture (a dense 1920 x 1080 screen took 7-15% longer
//           decoded), so this part stands a little high;
//   encode  the stored pictures, in order, appended with the writer and settings the application uses
//           at its default image quality ("balanced") to a segment that holds the picture kept before
//           the span, as the app's open segment did when the span began; the cost of that segment
//           finished less the cost of the same segment without them, so that opening and finishing a
//           segment, done once for up to 300 pictures, is not counted against a few.
// Beside them, ocr_every and floor_every: recognition of every moment kept with a picture, as a recorder
// that reads no text through accessibility would spend, and the floor with it.
// Each part is the processor time of this whole process (every thread: the encoder's run on several),
// from getrusage, so other load on the machine does not count; decoding the stored pictures is done
// first and not counted. Run it inside the desktop session (the grab reads its screen):
//   KeptMomentFloorBench <data folder> <name>=<from>,<to> ... [benchmark options]
// with <from> and <to> in seconds since 1970. Counters per span: moments (all kept), pictures, ocr (read
// by recognition), and the processor milliseconds per kept moment of each part and of their sum, floor.
#include "Capture/OCRService.h"
#include "Platform/Linux/FFmpegVideoFiles.h"
#include "Platform/Linux/TesseractTextRecognizer.h"
#include "Platform/Linux/X11Connection.h"
#include "Storage/MemoryStore.h"
#include "Storage/OstrelPaths.h"
#include "Store/SegmentManager.h"
#include "Store/SegmentWriter.h"
#include "Support/ProcessTimes.h"

#include <benchmark/benchmark.h>

#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vesperline;

namespace {

using benchsupport::processCPUSeconds;

std::filesystem::path dataFolder;

struct Span {
    std::string name;
    double from = 0;
    double to = 0;
};

// A moment kept with a picture, its picture decoded from the stored segment.
struct KeptPicture {
    ostrel::BGRAImage picture;
    bool readByRecognition = false;
    std::optional<ostrel::RelativeRect> recognitionRect;
};

struct KeptMoments {
    std::size_t count = 0;
    std::vector<KeptPicture> pictures;
    // The last picture kept before the span: the encoder had it when the span began.
    std::optional<ostrel::BGRAImage> before;
};

KeptMoments keptIn(const Span& span) {
    ostrel::MemoryStore store(ostrel::OstrelPaths::databaseURL(dataFolder), true);
    platform::FFmpegVideoFiles files;
    std::map<std::string, std::unique_ptr<platform::VideoFileReader>> readers;
    const auto pictureOf = [&](const ostrel::FrameRecord& frame) {
        std::unique_ptr<platform::VideoFileReader>& reader = readers[*frame.segmentPath];
        if (!reader) {
            reader = files.openReader(ostrel::OstrelPaths::frameFileURL(dataFolder, *frame.segmentPath));
        }
        std::optional<ostrel::BGRAImage> picture = reader->decodeFrame(*frame.segmentIndex);
        if (!picture) {
            throw std::runtime_error("frame " + std::to_string(frame.id) + " could not be decoded");
        }
        return std::move(*picture);
    };
    const auto withPicture = [](const std::optional<ostrel::FrameRecord>& frame) {
        return frame && frame->segmentPath && frame->segmentIndex;
    };
    KeptMoments kept;
    for (const ostrel::FrameSummary& summary : store.frames(span.from, span.to, 100000, false)) {
        ++kept.count;
        const std::optional<ostrel::FrameRecord> frame = store.frame(summary.id);
        if (withPicture(frame)) {
            kept.pictures.push_back({pictureOf(*frame), frame->textSource.contains(ostrel::TextSource::ocr()),
                                     frame->windowRect});
        }
    }
    for (const ostrel::FrameSummary& summary : store.frames(span.from - 3600, span.from, 1, true)) {
        if (const std::optional<ostrel::FrameRecord> frame = store.frame(summary.id); withPicture(frame)) {
            kept.before = pictureOf(*frame);
        }
    }
    return kept;
}

// The screen's top left `width` x `height` pixels through shared memory, as the display stream grabs them.
class ScreenGrab {
  public:
    ScreenGrab(int width, int height) : width_(width), height_(height) {
        id_ = shmget(IPC_PRIVATE, static_cast<std::size_t>(width) * height * 4, IPC_CREAT | 0600);
        if (id_ < 0 || !x11_) {
            throw std::runtime_error("no shared memory or no X display: run inside scripts/desktop-session");
        }
        memory_ = static_cast<std::uint8_t*>(shmat(id_, nullptr, 0));
        shmctl(id_, IPC_RMID, nullptr);
        segment_ = xcb_generate_id(x11_->connection());
        xcb_shm_attach(x11_->connection(), segment_, static_cast<std::uint32_t>(id_), 0);
    }
    ~ScreenGrab() {
        xcb_shm_detach(x11_->connection(), segment_);
        xcb_flush(x11_->connection());
        shmdt(memory_);
    }
    ScreenGrab(const ScreenGrab&) = delete;
    ScreenGrab& operator=(const ScreenGrab&) = delete;

    ostrel::BGRAImage grab() {
        xcb_connection_t* connection = x11_->connection();
        std::free(xcb_shm_get_image_reply(connection,
                                          xcb_shm_get_image(connection, x11_->root(), 0, 0,
                                                            static_cast<std::uint16_t>(width_),
                                                            static_cast<std::uint16_t>(height_), ~0u,
                                                            XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
                                          nullptr));
        return ostrel::BGRAImage::opaqueCopy(memory_, width_, height_);
    }

  private:
    std::shared_ptr<platform::X11Connection> x11_ = platform::X11Connection::open();
    int width_;
    int height_;
    int id_ = -1;
    std::uint8_t* memory_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
};

// Processor seconds to open a segment, append `before` and then `pictures`, and finish it.
double encodingSeconds(benchmark::State& state, const ostrel::BGRAImage& before,
                       const std::vector<KeptPicture>& pictures, ostrel::Time start) {
    const auto file =
        std::filesystem::temp_directory_path() / ("vesperline-floor-" + std::to_string(getpid()) + ".mp4");
    platform::FFmpegVideoFiles files;
    const SegmentManager::Encoding encoding = SegmentManager::encodingFor(ImageQuality::balanced);
    const double cpu = processCPUSeconds();
    const auto writer =
        SegmentWriter::create(files, file, encoding.maxWidth,
                              {static_cast<double>(before.width), static_cast<double>(before.height)},
                              encoding.quality, true, start);
    ostrel::Time date = start;
    bool appended = writer->append(before.view(), date, std::chrono::seconds(30)).has_value();
    for (const KeptPicture& moment : pictures) {
        appended = appended && writer->append(moment.picture.view(), date += 1, std::chrono::seconds(30));
    }
    writer->finish();
    const double used = processCPUSeconds() - cpu;
    std::filesystem::remove(file);
    if (!appended) {
        state.SkipWithError("the encoder refused a picture");
    }
    return used;
}

void floorOf(benchmark::State& state, const Span& span) {
    KeptMoments kept;
    try {
        kept = keptIn(span);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    double grab = 0, ocr = 0, ocrEvery = 0, encode = 0;
    std::size_t recognised = 0;
    for (auto _ : state) {
        if (!kept.pictures.empty()) {
            const ostrel::BGRAImage& first = kept.pictures.front().picture;
            ScreenGrab screen(first.width, first.height);
            const double start = processCPUSeconds();
            for (std::size_t i = 0; i < kept.pictures.size(); ++i) {
                benchmark::DoNotOptimize(screen.grab());
            }
            grab = processCPUSeconds() - start;
        }

        platform::TesseractTextRecognizer recognizer;
        OCRService service(recognizer, {"en-US"});
        recognised = 0;
        ocr = 0;
        ocrEvery = 0;
        for (const KeptPicture& moment : kept.pictures) {
            const double start = processCPUSeconds();
            benchmark::DoNotOptimize(
                OCRService::orderedLines(service.recognize(moment.picture.view(), moment.recognitionRect)));
            const double seconds = processCPUSeconds() - start;
            ocrEvery += seconds;
            if (moment.readByRecognition) {
                ++recognised;
                ocr += seconds;
            }
        }

        if (!kept.pictures.empty()) {
            const ostrel::BGRAImage& before = kept.before ? *kept.before : kept.pictures.front().picture;
            const double whole = encodingSeconds(state, before, kept.pictures, span.from);
            encode = whole - encodingSeconds(state, before, {}, span.from);
        }
    }
    const double moments = static_cast<double>(std::max<std::size_t>(kept.count, 1));
    state.counters["moments"] = static_cast<double>(kept.count);
    state.counters["pictures"] = static_cast<double>(kept.pictures.size());
    state.counters["ocr"] = static_cast<double>(recognised);
    state.counters["grab_ms"] = grab * 1000 / moments;
    state.counters["ocr_ms"] = ocr * 1000 / moments;
    state.counters["encode_ms"] = encode * 1000 / moments;
    state.counters["floor_ms"] = (grab + ocr + encode) * 1000 / moments;
    state.counters["ocr_every_ms"] = ocrEvery * 1000 / moments;
    state.counters["floor_every_ms"] = (grab + ocrEvery + encode) * 1000 / moments;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* usage =
        "usage: KeptMomentFloorBench <data folder> <name>=<from>,<to> ... [benchmark options]\n";
    if (argc < 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    dataFolder = argv[1];
    if (!std::filesystem::exists(ostrel::OstrelPaths::databaseURL(dataFolder))) {
        std::fprintf(stderr, "KeptMomentFloorBench: no memory in %s\n", argv[1]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        Span span;
        char name[64] = {};
        if (std::sscanf(argv[i], "%63[^=]=%lf,%lf", name, &span.from, &span.to) != 3 || span.to < span.from) {
            std::fprintf(stderr, "KeptMomentFloorBench: not a span: %s\n%s", argv[i], usage);
            return 2;
        }
        span.name = name;
        benchmark::RegisterBenchmark(span.name.c_str(),
                                     [span](benchmark::State& state) { floorOf(state, span); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
