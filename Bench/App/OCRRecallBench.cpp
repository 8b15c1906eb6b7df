// How many words text recognition finds exactly on realistic screens, and its processor time per
// frame, for each way of handing a picture to the engine (enlargement, smoothing, page segmentation
// mode).
//   terminal: an 80 x 24 xterm in its default font (the X server's "fixed", 6 x 13 pixels, drawn by
//   the server itself as xterm draws it), black on white and white on black, with commands that
//   echo words with digits; ui: a file list in a 12-pixel DejaVu Sans, light and dark.
// Each screen is 1920 x 1080 and only its window's region is read, as a kept moment is read.
// Words are runs of letters and digits, as the search index takes them.
// Counters: recall (share of the screens' words found exactly), digitRecall (the same for words
// with digits), digitWords (how many of those the screens hold). Time is per frame.
// The terminal screens need an X display: run it inside the desktop session,
//   scripts/desktop-session build/Bench/App/OCRRecallBench
#include "Capture/OCRService.h"
#include "Platform/Linux/TesseractTextRecognizer.h"
#include "Support/BGRAImage.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vesperline;

namespace {

constexpr int screenWidth = 1920;
constexpr int screenHeight = 1080;
constexpr int screensPerKind = 8;

// A screen and what it says.
struct Screen {
    ostrel::BGRAImage picture{screenWidth, screenHeight};
    ostrel::RelativeRect window; // top-left origin, as the recorder's window rectangles
    std::vector<std::string> lines;
};

// Words as people type them into terminals: names with numbers in them.
class Words {
  public:
    explicit Words(unsigned seed) : random_(seed) {}

    std::string withDigits() {
        static const std::vector<std::string> stems = {
            "gapcheck", "saffron", "kestrel", "harbour", "build",  "release", "node",    "backup",
            "report",   "invoice", "server",  "deploy",  "ticket", "branch",  "sprint",  "meeting",
            "draft",    "photo",   "mirror",  "lantern", "copper", "walnut",  "glacier", "orbit"};
        std::string word = stems[pick(stems.size())];
        if (pick(3) == 0) {
            word += stems[pick(stems.size())];
        }
        const int digits = 1 + static_cast<int>(pick(4));
        for (int i = 0; i < digits; ++i) {
            word += static_cast<char>('0' + pick(10));
        }
        return word;
    }
    std::size_t pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

  private:
    std::mt19937 random_;
};

// Words as the search index takes them: runs of letters and digits.
std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> found;
    std::string word;
    for (const char c : text + ' ') {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            found.push_back(std::move(word));
            word.clear();
        }
    }
    return found;
}

bool hasDigit(const std::string& word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Twelve commands and what they print: 24 terminal rows.
std::vector<std::string> terminalSession(unsigned seed) {
    Words words(seed);
    static const std::vector<std::string> commands = {"echo", "mkdir -p", "cat", "git checkout", "ping -c 1"};
    std::vector<std::string> rows;
    for (int i = 0; i < 12; ++i) {
        const std::string word = words.withDigits();
        const std::string& command = commands[words.pick(commands.size())];
        rows.push_back("me@box:~/work$ " + command + " " + word);
        rows.push_back(command == "echo" ? word
                                         : word + ": done in " + std::to_string(words.pick(90) + 1) + " ms");
    }
    return rows;
}

// The X server's own drawing of the rows in xterm's default font, at the place and size of an 80 x 24
// xterm (2-pixel inner border) on a grey desktop.
class XTermPainter {
  public:
    XTermPainter() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XTermPainter() { xcb_disconnect(connection_); }
    XTermPainter(const XTermPainter&) = delete;
    XTermPainter& operator=(const XTermPainter&) = delete;

    bool usable() const { return xcb_connection_has_error(connection_) == 0; }

    Screen paint(const std::vector<std::string>& rows, bool dark) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
        xcb_create_pixmap(connection_, screen->root_depth, pixmap, screen->root, screenWidth, screenHeight);
        const xcb_font_t font = xcb_generate_id(connection_);
        const char* name = "fixed";
        xcb_open_font(connection_, font, std::strlen(name), name);
        const auto metrics = xcb_query_font_reply(connection_, xcb_query_font(connection_, font), nullptr);
        const int ascent = metrics ? metrics->font_ascent : 11;
        const int rowHeight = metrics ? metrics->font_ascent + metrics->font_descent : 13;
        const int columnWidth = metrics ? metrics->max_bounds.character_width : 6;
        std::free(metrics);

        const std::uint32_t ink = dark ? 0xffffff : 0x000000;
        const std::uint32_t paper = dark ? 0x000000 : 0xffffff;
        const xcb_gcontext_t desktop = xcb_generate_id(connection_);
        const std::uint32_t desktopColour = 0x6e7f8f;
        xcb_create_gc(connection_, desktop, pixmap, XCB_GC_FOREGROUND, &desktopColour);
        const xcb_rectangle_t whole{0, 0, screenWidth, screenHeight};
        xcb_poly_fill_rectangle(connection_, pixmap, desktop, 1, &whole);

        const int left = 300;
        const int top = 200;
        const int width = 80 * columnWidth + 4;
        const int height = 24 * rowHeight + 4;
        const xcb_gcontext_t text = xcb_generate_id(connection_);
        const std::uint32_t values[] = {paper, font};
        xcb_create_gc(connection_, text, pixmap, XCB_GC_FOREGROUND | XCB_GC_FONT, values);
        const xcb_rectangle_t window{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                                     static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
        xcb_poly_fill_rectangle(connection_, pixmap, text, 1, &window);
        const std::uint32_t colours[] = {ink, paper};
        xcb_change_gc(connection_, text, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND, colours);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const std::string& line = rows[row];
            xcb_image_text_8(connection_, static_cast<std::uint8_t>(line.size()), pixmap, text, left + 2,
                             static_cast<std::int16_t>(top + 2 + ascent + static_cast<int>(row) * rowHeight),
                             line.c_str());
        }

        Screen painted;
        painted.lines = rows;
        painted.window = {static_cast<double>(left) / screenWidth, static_cast<double>(top) / screenHeight,
                          static_cast<double>(width) / screenWidth,
                          static_cast<double>(height) / screenHeight};
        const auto image = xcb_get_image_reply(connection_,
                                               xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap,
                                                             0, 0, screenWidth, screenHeight, ~0u),
                                               nullptr);
        if (image && xcb_get_image_data_length(image) >= screenWidth * screenHeight * 4) {
            const std::uint8_t* data = xcb_get_image_data(image);
            for (int y = 0; y < screenHeight; ++y) {
                std::uint8_t* row = painted.picture.row(y);
                std::memcpy(row, data + static_cast<std::size_t>(y) * screenWidth * 4, screenWidth * 4);
                for (int x = 0; x < screenWidth; ++x) {
                    row[4 * x + 3] = 255; // the server leaves the fourth byte at 0
                }
            }
        }
        std::free(image);
        xcb_free_gc(connection_, text);
        xcb_free_gc(connection_, desktop);
        xcb_close_font(connection_, font);
        xcb_free_pixmap(connection_, pixmap);
        return painted;
    }

  private:
    xcb_connection_t* connection_;
};

// A file list as a desktop application shows it, in a small UI font.
Screen fileList(unsigned seed, bool dark) {
    Words words(seed);
    QImage image(screenWidth, screenHeight, QImage::Format_ARGB32);
    image.fill(QColor(0x6e, 0x7f, 0x8f));
    QPainter painter(&image);
    const QRect window(300, 200, 900, 600);
    painter.fillRect(window, dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(0xff, 0xff, 0xff));
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(dark ? QColor(0xdd, 0xdd, 0xdd) : QColor(0x20, 0x20, 0x20));
    static const std::vector<std::string> kinds = {"pdf", "txt", "png", "tar"};
    Screen screen;
    for (int row = 0; row < 24; ++row) {
        const std::string name = words.withDigits() + "." + kinds[words.pick(kinds.size())];
        const std::string size = std::to_string(words.pick(900) + 1) + " KB";
        const std::string folder = words.withDigits();
        const int baseline = window.top() + 30 + row * 22;
        painter.drawText(window.left() + 20, baseline, QString::fromStdString(name));
        painter.drawText(window.left() + 380, baseline, QString::fromStdString(size));
        painter.drawText(window.left() + 520, baseline, QString::fromStdString(folder));
        screen.lines.push_back(name + " " + size + " " + folder);
    }
    painter.end();
    for (int y = 0; y < screenHeight; ++y) {
        std::memcpy(screen.picture.row(y), image.constScanLine(y), screenWidth * 4);
    }
    screen.window = {300.0 / screenWidth, 200.0 / screenHeight, 900.0 / screenWidth, 600.0 / screenHeight};
    return screen;
}

enum class Kind { terminalLight, terminalDark, uiLight, uiDark };

const std::vector<Screen>& screens(Kind kind) {
    static std::map<Kind, std::vector<Screen>> made;
    std::vector<Screen>& list = made[kind];
    if (!list.empty()) {
        return list;
    }
    const bool dark = kind == Kind::terminalDark || kind == Kind::uiDark;
    if (kind == Kind::terminalLight || kind == Kind::terminalDark) {
        XTermPainter painter;
        if (!painter.usable()) {
            return list;
        }
        for (unsigned i = 0; i < screensPerKind; ++i) {
            list.push_back(painter.paint(terminalSession(100 + i), dark));
        }
    } else {
        for (unsigned i = 0; i < screensPerKind; ++i) {
            list.push_back(fileList(200 + i, dark));
        }
    }
    return list;
}

// Recognises the screens of `kind` one per iteration, cycling, and counts the words found exactly.
void recall(benchmark::State& state, Kind kind, platform::TesseractTextRecognizer::Reading reading) {
    const std::vector<Screen>& list = screens(kind);
    if (list.empty()) {
        state.SkipWithError("no X display to draw the terminal font: run inside scripts/desktop-session");
        return;
    }
    platform::TesseractTextRecognizer recognizer(reading);
    OCRService service(recognizer, {"en-US"});
    service.languages(); // loads this thread's engine before the clock runs
    std::size_t words = 0, found = 0, digitWords = 0, digitFound = 0, next = 0;
    for (auto _ : state) {
        const Screen& screen = list[next++ % list.size()];
        std::string text;
        for (const std::string& line :
             OCRService::orderedLines(service.recognize(screen.picture.view(), screen.window))) {
            text += line + "\n";
        }
        state.PauseTiming();
        std::multiset<std::string> read;
        for (std::string& token : tokens(text)) {
            read.insert(std::move(token));
        }
        for (const std::string& line : screen.lines) {
            for (const std::string& word : tokens(line)) {
                const auto match = read.find(word);
                const bool hit = match != read.end();
                if (hit) {
                    read.erase(match);
                }
                ++words;
                found += hit;
                if (hasDigit(word)) {
                    ++digitWords;
                    digitFound += hit;
                }
            }
        }
        state.ResumeTiming();
    }
    state.counters["recall"] = words ? static_cast<double>(found) / words : 0;
    state.counters["digitRecall"] = digitWords ? static_cast<double>(digitFound) / digitWords : 0;
    state.counters["digitWords"] = static_cast<double>(digitWords);
}

void registerAll() {
    const std::pair<const char*, Kind> kinds[] = {{"terminalLight", Kind::terminalLight},
                                                  {"terminalDark", Kind::terminalDark},
                                                  {"uiLight", Kind::uiLight},
                                                  {"uiDark", Kind::uiDark}};
    // (scale, smoothing, page segmentation mode): the first is how pictures were read before; mode 3
    // is Tesseract's automatic page layout, 6 one uniform block of text.
    const platform::TesseractTextRecognizer::Reading readings[] = {{1, 0, 3}, {2, 0, 3}, {3, 0, 3}, {3, 1, 3},
                                                                   {2, 1, 6}, {3, 1, 6}, {4, 1, 6}};
    for (const auto& [name, kind] : kinds) {
        for (const auto& reading : readings) {
            const std::string label =
                std::string("recall/") + name + "/scale" + std::to_string(reading.scale) + "/smoothing" +
                std::to_string(reading.smoothing) + "/psm" + std::to_string(reading.pageSegmentation);
            benchmark::RegisterBenchmark(label.c_str(), recall, kind, reading)
                ->Iterations(2 * screensPerKind)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
