// Encode cost, size and quality of segment files for screen-like content, the memory a day of
// segments leaves behind, and the time to decode one frame by index. Run with --benchmark_filter to
// pick a group.

#include "ScreenSequences.h"

#include "Platform/Linux/FFmpegVideoFileReader.h"
#include "Platform/Linux/FFmpegVideoFileWriter.h"
#include "Platform/Linux/FFmpegVideoFiles.h"
#include "Store/FrameImageLoader.h"
#include "Support/ProcessTimes.h"
#include "Support/SegmentFragments.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

using namespace vesperline::platform;

namespace {

using benchsupport::processCPUSeconds;

double threadCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

double psnr(const ostrel::BGRAImage& decoded, const ostrel::BGRAImage& source) {
    double squares = 0;
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const double d = double(decoded.row(y)[x * 4 + c]) - double(source.row(y)[x * 4 + c]);
                squares += d * d;
            }
        }
    }
    const double mse = squares / (double(source.width) * source.height * 3);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::filesystem::path scratchFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("vesperline-bench-") + name + "-" + std::to_string(getpid()) + ".mp4");
}

VideoEncoderSettings fullHD() {
    VideoEncoderSettings settings;
    settings.width = bench::screenWidth;
    settings.height = bench::screenHeight;
    return settings;
}

using NextScreen = std::function<ostrel::BGRAImageView()>;

// Encodes `frames` screens into one file; reports CPU per frame (without painting the screens),
// bytes per frame, the MB an hour of such frames at one every two seconds, and the PSNR of a few
// decoded frames.
void encodeSequence(benchmark::State& state, const std::function<NextScreen()>& makeSequence, int frames,
                    X265Options options) {
    const auto file = scratchFile("encode");
    // The least CPU of the runs: the machine may be busy with other work.
    double cpu = 1e9, bytes = 0, quality = 0, wallPerFrame = 0;
    int qualitySamples = 0;
    for (auto _ : state) {
        NextScreen next = makeSequence();
        std::vector<std::pair<int, ostrel::BGRAImage>> samples;
        double painting = 0;
        const double cpuStart = processCPUSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        {
            FFmpegVideoFileWriter writer(file, fullHD(), options);
            for (int i = 0; i < frames; ++i) {
                const double paintStart = threadCPUSeconds();
                const ostrel::BGRAImageView screen = next();
                if (i % 20 == 19) {
                    samples.emplace_back(i, bench::copyOf(screen));
                }
                painting += threadCPUSeconds() - paintStart;
                writer.waitUntilReady(std::chrono::seconds(10));
                writer.appendFrame(screen, i);
            }
            writer.finish();
        }
        wallPerFrame +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() / frames;
        cpu = std::min(cpu, processCPUSeconds() - cpuStart - painting);
        bytes += static_cast<double>(std::filesystem::file_size(file));
        FFmpegVideoFileReader reader(file);
        for (const auto& [index, source] : samples) {
            if (auto decoded = reader.decodeFrame(index)) {
                quality += psnr(*decoded, source);
                ++qualitySamples;
            }
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_frame"] = cpu / frames * 1000;
    state.counters["wall_ms_per_frame"] = wallPerFrame / runs * 1000;
    state.counters["KB_per_frame"] = bytes / runs / frames / 1024;
    state.counters["MB_per_hour_at_0.5fps"] = bytes / runs / frames * 1800 / 1e6;
    state.counters["PSNR_dB"] = qualitySamples ? quality / qualitySamples : 0;
    std::filesystem::remove(file);
}

std::function<NextScreen()> typing() {
    return [] {
        auto screen = std::make_shared<bench::TypingScreen>();
        return NextScreen([screen] { return screen->next(); });
    };
}

std::function<NextScreen()> scrolling() {
    return [] {
        auto screen = std::make_shared<bench::ScrollingScreen>();
        return NextScreen([screen] { return screen->next(); });
    };
}

X265Options options(const char* preset, double crf, int keyInterval, int threads) {
    X265Options result;
    result.preset = preset;
    result.crf = crf;
    result.keyFrameInterval = keyInterval;
    result.threads = threads;
    return result;
}

void registerEncodeBenchmarks() {
    std::vector<X265Options> runs;
    for (const char* preset : {"ultrafast", "superfast", "veryfast", "faster"}) {
        runs.push_back(options(preset, 30, 60, 1));
    }
    for (double crf : {26.0, 28.0, 32.0, 34.0}) {
        runs.push_back(options("ultrafast", crf, 60, 1));
    }
    for (int keyInterval : {30, 120, 300}) {
        runs.push_back(options("ultrafast", 30, keyInterval, 1));
    }
    for (int threads : {2, 4}) {
        runs.push_back(options("ultrafast", 30, 60, threads));
    }
    // The settings the application uses, when the grid above does not hold them.
    if (std::find(runs.begin(), runs.end(), X265Options::forSettings(fullHD())) == runs.end()) {
        runs.push_back(X265Options::forSettings(fullHD()));
    }
    for (const X265Options& run : runs) {
        const std::string name = run.preset + "/crf" + std::to_string(int(run.crf)) + "/keyint" +
                                 std::to_string(run.keyFrameInterval) + "/threads" +
                                 std::to_string(run.threads);
        benchmark::RegisterBenchmark(("Encode/typing/" + name).c_str(), encodeSequence, typing(), 120, run)
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Encode/scrolling/" + name).c_str(), encodeSequence, scrolling(), 40,
                                     run)
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
    }
}

// What glibc counts as in use: small blocks in every arena and blocks of their own mapping.
double liveHeapKilobytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / 1024;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// Opens, feeds a few typing screens to and closes range(0) segments one after another through the
// application's writer and settings, as a long-running recorder does over a day. Reports the live
// heap each segment leaves behind and the resident size once free memory is handed back, both
// counted from the end of a first segment (which sets up the libraries' tables once per process).
void segmentMemory(benchmark::State& state) {
    const auto file = scratchFile("memory");
    const auto segments = state.range(0);
    // Painted once: Qt's text caches would grow with every new screen and count as the writer's.
    std::vector<ostrel::BGRAImage> screens;
    bench::TypingScreen screen;
    for (int i = 0; i < 3; ++i) {
        screens.push_back(bench::copyOf(screen.next()));
    }
    const auto writeSegments = [&](std::int64_t count) {
        for (std::int64_t segment = 0; segment < count; ++segment) {
            FFmpegVideoFileWriter writer(file, fullHD(), X265Options::forSettings(fullHD()));
            for (std::size_t i = 0; i < screens.size(); ++i) {
                writer.waitUntilReady(std::chrono::seconds(10));
                writer.appendFrame(screens[i].view(), static_cast<std::int64_t>(i));
            }
            writer.finish();
            if (writer.status() != VideoFileWriter::Status::completed) {
                return false;
            }
        }
        return true;
    };
    double heapGrowth = 0, residentGrowth = 0, resident = 0;
    for (auto _ : state) {
        if (!writeSegments(1)) {
            state.SkipWithError("a segment did not complete");
            break;
        }
        malloc_trim(0);
        const double heapStart = liveHeapKilobytes();
        const double residentStart = residentMegabytes();
        if (!writeSegments(segments)) {
            state.SkipWithError("a segment did not complete");
            break;
        }
        malloc_trim(0); // the writer trims too; once more for what the frames and files left
        heapGrowth += liveHeapKilobytes() - heapStart;
        resident = residentMegabytes();
        residentGrowth += resident - residentStart;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["heap_KB_per_segment"] = heapGrowth / runs / static_cast<double>(segments);
    state.counters["heap_MB_growth"] = heapGrowth / runs / 1024;
    state.counters["RSS_MB_growth"] = residentGrowth / runs;
    state.counters["RSS_MB_after_trim"] = resident;
    std::filesystem::remove(file);
}

// A full 300-frame typing segment at the settings the application uses.
const std::filesystem::path& decodeFixture() {
    static const std::filesystem::path file = [] {
        const auto path = scratchFile("decode");
        FFmpegVideoFileWriter writer(path, fullHD(), X265Options::forSettings(fullHD()));
        bench::TypingScreen screen;
        for (int i = 0; i < 300; ++i) {
            const ostrel::BGRAImageView view = screen.next();
            writer.waitUntilReady(std::chrono::seconds(10));
            writer.appendFrame(view, i);
        }
        writer.finish();
        return path;
    }();
    return file;
}

void openSegment(benchmark::State& state) {
    const auto& file = decodeFixture(); // built once, outside the measured loop
    for (auto _ : state) {
        FFmpegVideoFileReader reader(file);
        benchmark::DoNotOptimize(reader.frameCount());
    }
}

// Each call seeks to the keyframe before the index and decodes forward from there: on decoder
// threads, or (careful 1) on the caller's thread alone, as files that failed once are read.
void decodeByIndex(benchmark::State& state) {
    FFmpegVideoFileReader reader(decodeFixture(),
                                 state.range(2) ? DecodeMode::careful : DecodeMode::threaded);
    const auto index = state.range(0);
    const int box = static_cast<int>(state.range(1));
    for (auto _ : state) {
        auto image = reader.decodeFrame(index, box, box);
        if (!image) {
            state.SkipWithError("frame did not decode");
            break;
        }
    }
}

void decodeInOrder(benchmark::State& state) {
    FFmpegVideoFileReader reader(decodeFixture());
    std::int64_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.decodeFrame(index));
        index = (index + 1) % reader.frameCount();
    }
}

// The segment the recorder is writing, followed as the recent list follows it: after each frame is
// appended, the loader is asked for that frame's thumbnail. Reports the ms per read over range(0)
// frames, and of the last read (every earlier frame of the segment then lies before it).
void readNewestWhileAppending(benchmark::State& state) {
    const testsupport::SegmentFragments segment = testsupport::SegmentFragments::read(decodeFixture());
    const auto frames = std::min<std::int64_t>(state.range(0), std::ssize(segment.fragments));
    const std::filesystem::path folder = scratchFile("growing").replace_extension();
    const std::string path = "growing.mp4";
    std::filesystem::create_directories(folder);
    FFmpegVideoFiles files;
    std::int64_t frameID = 0;
    double reading = 0, lastRead = 0;
    for (auto _ : state) {
        std::filesystem::remove(folder / path);
        testsupport::SegmentFragments::append(folder / path, segment.header);
        vesperline::FrameImageLoader loader(files, folder);
        for (std::int64_t index = 0; index < frames; ++index) {
            testsupport::SegmentFragments::append(folder / path, segment.fragments[index]);
            const auto start = std::chrono::steady_clock::now();
            const bool decoded =
                loader.image(path, index, ++frameID, vesperline::FrameImageLoader::Size::thumbnail)
                    .has_value();
            lastRead =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            reading += lastRead;
            if (!decoded) {
                state.SkipWithError("the newest frame did not decode");
                break;
            }
        }
    }
    state.counters["ms_per_read"] = reading / static_cast<double>(state.iterations() * frames);
    state.counters["last_read_ms"] = lastRead;
    std::filesystem::remove_all(folder);
}

void recoverySegmentCount(benchmark::State& state) {
    const auto& file = decodeFixture();
    for (auto _ : state) {
        FFmpegVideoFileReader reader(file);
        benchmark::DoNotOptimize(reader.decodableFrameCount());
    }
}

} // namespace

// 200 segments: a busy day of one display (a new one every 30 minutes or after each idle spell).
BENCHMARK(segmentMemory)->Arg(200)->ArgName("segments")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(openSegment)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeByIndex)
    ->ArgsProduct({{0, 1, 30, 59, 60, 299}, {0}, {0}})
    ->Args({59, 520, 0})
    ->Args({59, 1800, 0})
    ->ArgsProduct({{0, 59}, {0, 520}, {1}})
    ->ArgNames({"index", "box", "careful"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(decodeInOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(recoverySegmentCount)->Unit(benchmark::kMillisecond);
// Up to 60 frames: the first keyframe interval of a segment; 120 goes past the next keyframe, 300
// (ten minutes at a frame every two seconds) shows what listing a longer file costs.
BENCHMARK(readNewestWhileAppending)
    ->Arg(10)
    ->Arg(20)
    ->Arg(40)
    ->Arg(60)
    ->Arg(120)
    ->Arg(300)
    ->ArgName("frames")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    registerEncodeBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(scratchFile("decode"));
    return 0;
}
