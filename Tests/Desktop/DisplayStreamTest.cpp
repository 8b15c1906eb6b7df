// A real capture stream of the Xvfb monitor: what it delivers, when, and what it blanks.
#include "DesktopSession.h"

#include "Capture/DisplayCapturer.h"
#include "Capture/WindowList.h"
#include "Platform/Linux/DesktopFileApplications.h"
#include "Platform/Linux/X11DisplayCapture.h"
#include "Platform/Linux/X11WindowServer.h"
#include "Platform/Linux/X11WindowStack.h"
#include "Platform/Linux/X11Workspace.h"
#include "Rules/FrameMasker.h"
#include "Runtime/SystemClock.h"
#include "Support/TemporaryDirectory.h"

#include <QColor>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>

namespace vesperline::platform {
namespace {

using desktoptest::FixtureApp;
using desktoptest::launchedAs;
using desktoptest::waitUntil;

// What a stream delivered, read by the test thread while the stream's thread adds to it.
class Samples {
  public:
    DisplayStream::Output output() {
        return [this](const DisplaySample& sample) {
            std::lock_guard lock(mutex_);
            samples_.push_back(sample);
        };
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }
    std::optional<DisplaySample> last() const {
        std::lock_guard lock(mutex_);
        return samples_.empty() ? std::nullopt : std::optional(samples_.back());
    }
    std::vector<DisplaySample> all() const {
        std::lock_guard lock(mutex_);
        return samples_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<DisplaySample> samples_;
};

// The newest picture a stream delivered and how many it delivered, read by the test thread while the
// stream's thread delivers.
class Newest {
  public:
    DisplayStream::Output output() {
        return [this](const DisplaySample& sample) {
            std::lock_guard lock(mutex_);
            picture_ = sample.image;
            ++count_;
        };
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }
    std::shared_ptr<const ostrel::BGRAImage> picture() const {
        std::lock_guard lock(mutex_);
        return picture_;
    }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const ostrel::BGRAImage> picture_;
    std::size_t count_ = 0;
};

QColor pixelAt(const ostrel::BGRAImage& image, int x, int y) {
    const std::uint8_t* pixel = image.row(y) + 4 * x;
    return QColor(pixel[2], pixel[1], pixel[0], pixel[3]);
}

// Whether the sample's changed rectangles reach into `area`.
bool toldChanged(const DisplaySample& sample, const ostrel::Rect& area) {
    return sample.dirtyRects && std::any_of(sample.dirtyRects->begin(), sample.dirtyRects->end(),
                                            [&](const ostrel::Rect& rect) { return rect.intersects(area); });
}

// Whether two pictures show the same pixels in `area`.
bool samePixels(const ostrel::BGRAImage& one, const ostrel::BGRAImage& other, const ostrel::Rect& area) {
    for (int y = int(area.y); y < int(area.maxY()); ++y) {
        if (std::memcmp(one.row(y) + 4 * int(area.x), other.row(y) + 4 * int(area.x),
                        4 * std::size_t(area.width)) != 0) {
            return false;
        }
    }
    return true;
}

// A colour nothing else on the screen shows, and how many pixels of the picture show it, as it is or
// dimmed by a compositor.
const QColor vaultGreen(0x20, 0xc0, 0x40);
int vaultGreenPixels(const ostrel::BGRAImage& image) {
    int green = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const QColor pixel = pixelAt(image, x, y);
            green += pixel.green() > 0x90 && pixel.red() < 0x60 && pixel.blue() < 0x80 ? 1 : 0;
        }
    }
    return green;
}

const QColor blank(ostrel::FrameMasker::fillPixel[2], ostrel::FrameMasker::fillPixel[1],
                   ostrel::FrameMasker::fillPixel[0], ostrel::FrameMasker::fillPixel[3]);

class DisplayStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_DESKTOP_SESSION();
        x11 = X11Connection::open();
        ASSERT_TRUE(x11);
        workspace = std::make_unique<X11Workspace>(x11, noDesktopFiles);
        capture = std::make_unique<X11DisplayCapture>(noDesktopFiles);
        ASSERT_TRUE(capture->hasPermission());
        const std::vector<DisplayInfo> displays = capture->capturableDisplays();
        ASSERT_EQ(displays.size(), 1u);
        display = displays[0];
    }

    // Waits for a sample whose picture shows `colour` at (x, y) of the display.
    bool waitForColour(const Samples& samples, int x, int y, const QColor& colour, double scale = 1.0) {
        return waitUntil([&] {
            const auto sample = samples.last();
            return sample && sample->image &&
                   pixelAt(*sample->image, int(x * scale), int(y * scale)) == colour;
        });
    }

    // A picture of the whole screen as it stands, from a stream of its own; none when none came.
    std::shared_ptr<const ostrel::BGRAImage> grabbedWhole() {
        Samples whole;
        std::unique_ptr<DisplayStream> watcher = capture->makeStream(display.id);
        watcher->start({1920, 1080, 0.05}, {}, whole.output(), [](const DisplayStreamError&) {});
        const bool grabbed = waitUntil([&] { return whole.count() >= 1; });
        watcher->stop();
        return grabbed ? whole.all().front().image : nullptr;
    }

    // Waits until the newest picture and a whole grab agree, once the screen settles (two whole grabs
    // agree): a compositor may still be fading what changed.
    bool waitUntilWhole(const Newest& newest) {
        std::shared_ptr<const ostrel::BGRAImage> earlier = grabbedWhole();
        return waitUntil([&] {
            const std::shared_ptr<const ostrel::BGRAImage> grabbed = grabbedWhole();
            const bool still = grabbed && earlier && grabbed->pixels == earlier->pixels;
            earlier = grabbed;
            const std::shared_ptr<const ostrel::BGRAImage> picture = newest.picture();
            return still && picture && picture->pixels == grabbed->pixels;
        });
    }

    // The frame (with decorations) of the fixture's window with this title.
    std::optional<ostrel::Rect> frameOf(std::int32_t pid, const std::string& title) {
        for (const WindowServerWindow& window : X11WindowServer(x11).onScreenWindows()) {
            if (window.pid == pid && window.title == title) {
                return window.frame;
            }
        }
        return std::nullopt;
    }

    // The vault, an application to exclude, and an xterm shown later, so in front of it, over its
    // middle; `front` is the xterm's frame (with decorations) once it shows.
    void showVaultBehindAnXterm() {
        vault.emplace(launchedAs("org.example.Vault"));
        ASSERT_TRUE(vault->started());
        ASSERT_TRUE(vault->canvas(200, 200, 700, 500, "SECRET", "Vault"));
        xterm.emplace(
            "xterm", QStringList{"-geometry", "40x12+400+300", "-title", "Front Xterm", "-e", "sleep", "60"});
        ASSERT_TRUE(xterm->started());
        ASSERT_TRUE(waitUntil([&] { return (front = frameOf(xterm->pid(), "Front Xterm")).has_value(); }));
    }

    std::shared_ptr<X11Connection> x11;
    DesktopFileApplications noDesktopFiles{std::vector<std::filesystem::path>{}};
    std::unique_ptr<X11Workspace> workspace;
    std::unique_ptr<X11DisplayCapture> capture;
    DisplayInfo display;
    std::optional<FixtureApp> vault;
    std::optional<desktoptest::InstalledProgram> xterm;
    std::optional<ostrel::Rect> front;
};

TEST_F(DisplayStreamTest, DeliversWhatAWindowPaintedAndNothingWhileTheScreenIsStill) {
    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    // Each picture is announced before it is taken.
    std::atomic<std::size_t> grabs = 0;
    stream->setGrabHandler([&](std::optional<std::uint64_t>) { ++grabs; });
    stream->start({1920, 1080, 0.1}, {}, samples.output(), [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitUntil([&] { return samples.count() >= 1; }))
        << "the first sample shows the whole display";
    std::size_t delivered = samples.count(); // before the announcements: more may come meanwhile
    EXPECT_GE(grabs, delivered);
    const DisplaySample first = *samples.last();
    ASSERT_TRUE(first.image);
    EXPECT_EQ(first.image->width, 1920);
    EXPECT_EQ(first.image->height, 1080);
    EXPECT_EQ(pixelAt(*first.image, 5, 5).alpha(), 255) << "opaque";

    // Nothing changes: no sample, however many intervals pass.
    waitUntil([] { return false; }, 1.0);
    const std::size_t settled = samples.count();
    const std::size_t grabsSettled = grabs;
    waitUntil([] { return false; }, 1.5);
    EXPECT_EQ(samples.count(), settled);
    EXPECT_EQ(grabs, grabsSettled) << "no picture taken of a still screen";

    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    ASSERT_TRUE(fixture.swatch(300, 300, 400, 300, "#d02010"));
    ASSERT_TRUE(waitForColour(samples, 500, 450, QColor(0xd0, 0x20, 0x10)));
    EXPECT_TRUE(toldChanged(*samples.last(), {300, 300, 400, 300}))
        << "the changed rectangles cover the swatch";
    delivered = samples.count();
    EXPECT_GE(grabs, delivered);
    stream->stop();
    const std::size_t stopped = samples.count();
    ASSERT_TRUE(fixture.swatch(300, 300, 400, 300, "#1020d0"));
    waitUntil([] { return false; }, 0.5);
    EXPECT_EQ(samples.count(), stopped) << "nothing after stop";
}

TEST_F(DisplayStreamTest, WhatIsDrawnAgainAsItWasIsNotToldAsChanged) {
    // A canvas paints itself whole for a new word: the server is told of all of it, as a compositor
    // tells of the box around all it repaints.
    FixtureApp canvas(launchedAs("org.example.Canvas"));
    ASSERT_TRUE(canvas.started());
    ASSERT_TRUE(canvas.canvas(300, 200, 1000, 600, "ANCHOR", "Harbour"));
    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.05}, {}, samples.output(), [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitUntil([&] { return samples.count() >= 1; }));
    const std::size_t before = samples.count();
    ASSERT_TRUE(canvas.canvas(300, 200, 1000, 600, "BEACON", "Harbour"));
    const ostrel::Rect word{700, 400, 200, 200};
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<DisplaySample> all = samples.all();
        return std::any_of(all.begin() + before, all.end(),
                           [&](const DisplaySample& sample) { return toldChanged(sample, word); });
    })) << "the new word is told";
    // A compositor may still be fading the canvas in or dimming it as it loses the focus: the white
    // painted again is told only where it shows otherwise than in the picture before.
    const ostrel::Rect white{350, 300, 150, 150};
    const std::vector<DisplaySample> all = samples.all();
    for (std::size_t i = before; i < all.size(); ++i) {
        if (toldChanged(all[i], white)) {
            EXPECT_FALSE(samePixels(*all[i].image, *all[i - 1].image, white))
                << "the canvas's white, painted again, in picture " << i;
        }
    }
    stream->stop();
}

TEST_F(DisplayStreamTest, AHeldStreamTakesNoPictureAndOnceLetGoShowsAllThatChanged) {
    Samples held;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.1}, {}, held.output(), [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitUntil([&] { return held.count() >= 1; }));
    stream->holdPictures(true);
    // A second stream of the display tells when the screen shows each change.
    Samples watched;
    std::unique_ptr<DisplayStream> watcher = capture->makeStream(display.id);
    watcher->start({1920, 1080, 0.1}, {}, watched.output(), [](const DisplayStreamError&) {});

    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    const QColor red(0xd0, 0x20, 0x10);
    const QColor blue(0x10, 0x20, 0xd0);
    ASSERT_TRUE(fixture.swatch(300, 300, 400, 300, red.name()));
    ASSERT_TRUE(waitForColour(watched, 500, 450, red));
    ASSERT_TRUE(fixture.swatch(300, 300, 400, 300, blue.name()));
    ASSERT_TRUE(waitForColour(watched, 500, 450, blue));
    const QColor shownWhileHeld = pixelAt(*held.last()->image, 500, 450);
    EXPECT_NE(shownWhileHeld, red) << "no picture while held";
    EXPECT_NE(shownWhileHeld, blue) << "no picture while held";

    stream->holdPictures(false);
    ASSERT_TRUE(waitForColour(held, 500, 450, blue)) << "let go, the stream shows the screen as it is";
    EXPECT_TRUE(toldChanged(*held.last(), {300, 300, 400, 300})) << "with what changed while it was held";
}

// A window the filter does not let through is blanked where it shows, whoever lists it: the stream
// takes the windows from the server's own tree. A filter that lets it through brings a picture of
// its own, blanked by that filter, though nothing on screen changed.
TEST_F(DisplayStreamTest, AWindowTheFilterDoesNotLetThroughIsBlankedUntilANewFilterDoes) {
    FixtureApp unjudged(launchedAs("org.example.Vault"));
    ASSERT_TRUE(unjudged.started());
    ASSERT_TRUE(unjudged.canvas(200, 200, 600, 400, "SECRET", "Vault"));
    std::optional<std::uint32_t> id;
    ASSERT_TRUE(waitUntil([&] {
        for (const WindowServerWindow& window : X11WindowServer(x11).onScreenWindows()) {
            if (window.pid == unjudged.pid() && window.title == "Vault") {
                id = window.id;
            }
        }
        return id.has_value();
    }));

    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    DisplayFilter nobodyJudged;
    nobodyJudged.allowedWindows = std::set<std::uint32_t>{};
    stream->start({1920, 1080, 0.1}, nobodyJudged, samples.output(), [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitForColour(samples, 260, 260, blank)) << "a window nobody let through";
    EXPECT_EQ(samples.last()->filter, nobodyJudged);

    DisplayFilter letThrough = nobodyJudged;
    letThrough.allowedWindows->insert(*id);
    stream->updateFilter(letThrough);
    ASSERT_TRUE(waitUntil([&] {
        const auto sample = samples.last();
        return sample && sample->filter == letThrough;
    })) << "a picture for the new filter, on a still screen";
    EXPECT_NE(pixelAt(*samples.last()->image, 260, 260), blank) << "let through";
    EXPECT_TRUE(toldChanged(*samples.last(), {200, 200, 600, 400})) << "where the blank was";
    stream->stop();
}

// Where a hidden window stood, the screen may still hold its pixels after it moved: a window below
// that paints no background of its own (and some compositors) leaves them until something draws
// there. The stream keeps that place blanked until the server says it was drawn again.
TEST_F(DisplayStreamTest, AHiddenWindowThatMovedStaysBlankedWhereItWasUntilThatPlaceIsDrawnAgain) {
    desktoptest::Compositor plainDesktop(false);
    if (!plainDesktop.ready()) {
        GTEST_SKIP() << "the session composites of its own";
    }
    // Below the vault: a window with no background, which the server leaves as it is when exposed.
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t below = xcb_generate_id(connection);
    const std::uint32_t unmanaged = 1;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, below, x11->root(), 100, 100, 800, 600, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &unmanaged);
    xcb_map_window(connection, below);
    const xcb_gcontext_t pen = xcb_generate_id(connection);
    const auto paint = [&](std::uint32_t rgb) {
        xcb_change_gc(connection, pen, XCB_GC_FOREGROUND, &rgb);
        const xcb_rectangle_t all{0, 0, 800, 600};
        xcb_poly_fill_rectangle(connection, below, pen, 1, &all);
        xcb_flush(connection);
    };
    const std::uint32_t grey = 0x404040;
    xcb_create_gc(connection, pen, below, XCB_GC_FOREGROUND, &grey);
    paint(0x404040);
    ASSERT_NO_FATAL_FAILURE(vault.emplace(launchedAs("org.example.Vault")));
    ASSERT_TRUE(vault->started());
    ASSERT_TRUE(vault->canvas(200, 200, 600, 400, "SECRET", "Vault"));
    const QString vaultWindow =
        desktoptest::runTool("xdotool", {"search", "--onlyvisible", "--name", "^Vault$"}).split('\n').first();
    // Right under the vault's frame, whatever else the screen holds.
    xcb_window_t frame = vaultWindow.toUInt();
    for (;;) {
        const auto tree =
            x11Reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        ASSERT_TRUE(tree);
        if (tree->parent == x11->root()) {
            break;
        }
        frame = tree->parent;
    }
    const std::uint32_t underTheVault[] = {frame, XCB_STACK_MODE_BELOW};
    xcb_configure_window(connection, below, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         underTheVault);
    xcb_flush(connection);

    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    // Left out as a process of ours is, which asks no panel or pop-up to be blanked with it.
    stream->start({1920, 1080, 0.1}, {{}, {vault->pid()}}, samples.output(),
                  [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitForColour(samples, 260, 260, blank));
    desktoptest::runTool("xdotool", {"windowmove", "--sync", vaultWindow, "1100", "300"});
    ASSERT_TRUE(waitForColour(samples, 1160, 360, blank)) << "the vault where it went";
    EXPECT_EQ(pixelAt(*samples.last()->image, 260, 260), blank) << "where it was, nothing drew since";

    paint(0x206020);
    EXPECT_TRUE(waitForColour(samples, 260, 260, QColor(0x20, 0x60, 0x20))) << "drawn again, it shows";
    stream->stop();
    xcb_free_gc(connection, pen);
    xcb_destroy_window(connection, below);
    xcb_flush(connection);
}

TEST_F(DisplayStreamTest, BlanksTheWindowsOfAnExcludedApplicationAndScales) {
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    ASSERT_TRUE(fixture.swatch(1200, 500, 400, 300, "#20c040"));
    std::optional<ostrel::Rect> frame;
    ASSERT_TRUE(waitUntil([&] { return (frame = frameOf(fixture.pid(), "Fixture Swatch")).has_value(); }));

    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    // Half size: the display is scaled to the configuration.
    stream->start({960, 540, 0.1}, {}, samples.output(), [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitForColour(samples, 1400, 650, QColor(0x20, 0xc0, 0x40), 0.5));
    EXPECT_EQ(samples.last()->image->width, 960);

    stream->updateFilter({{"DesktopFixture"}, {}});
    ASSERT_TRUE(fixture.swatch(1200, 500, 400, 300, "#c02040"));
    ASSERT_TRUE(waitForColour(samples, 1400, 650, blank, 0.5))
        << "the excluded application's window is blank";
    const ostrel::BGRAImage& image = *samples.last()->image;
    EXPECT_EQ(pixelAt(image, int(frame->x + 3) / 2, int(frame->y + 3) / 2), blank) << "decorations included";
    EXPECT_NE(pixelAt(image, int(frame->maxX() + 20) / 2, int(frame->y + 20) / 2), blank)
        << "nothing beside the window";
    stream->stop();
}

TEST_F(DisplayStreamTest, WhatChangesOnlyBehindAStillBlankGivesNoSample) {
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    ASSERT_TRUE(fixture.swatch(1200, 500, 400, 300, "#20c040"));
    ASSERT_TRUE(waitUntil([&] { return frameOf(fixture.pid(), "Fixture Swatch").has_value(); }));

    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.1}, {{"DesktopFixture"}, {}}, samples.output(),
                  [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitForColour(samples, 1400, 650, blank));
    waitUntil([] { return false; }, 1.0);
    const std::size_t settled = samples.count();

    // The excluded window paints anew where it stands: the picture would be the same.
    ASSERT_TRUE(fixture.swatch(1200, 500, 400, 300, "#c02040"));
    ASSERT_TRUE(fixture.swatch(1200, 500, 400, 300, "#2040c0"));
    waitUntil([] { return false; }, 1.0);
    EXPECT_EQ(samples.count(), settled);

    // Moved, it uncovers what lay beneath and is blanked where it went.
    ASSERT_TRUE(fixture.swatch(400, 500, 400, 300, "#2040c0"));
    ASSERT_TRUE(waitForColour(samples, 600, 650, blank));
    EXPECT_NE(pixelAt(*samples.last()->image, 1500, 650), blank);
    stream->stop();
}

TEST_F(DisplayStreamTest, AWindowOpenedWhollyOverAStillBlankIsShownInTheNextSample) {
    desktoptest::Compositor plainDesktop(false);
    if (!plainDesktop.ready()) {
        GTEST_SKIP() << "the session composites of its own";
    }
    FixtureApp vault(launchedAs("org.example.Vault"));
    FixtureApp cover(launchedAs("org.example.Cover"));
    ASSERT_TRUE(vault.started() && cover.started());
    ASSERT_TRUE(vault.canvas(200, 200, 700, 500, "SECRET", "Vault"));

    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.1}, {{"org.example.Vault"}, {}}, samples.output(),
                  [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitForColour(samples, 400, 400, blank));
    // All that changes lies inside the blank, but the blank no longer stands as it was.
    ASSERT_TRUE(cover.canvas(300, 300, 300, 200, "COVER", "Cover"));
    EXPECT_TRUE(waitForColour(samples, 360, 360, QColor(Qt::white))) << "the window over the vault";
    stream->stop();
}

TEST_F(DisplayStreamTest, WhatAWindowAboveHidesOfAnExcludedWindowIsKept) {
    desktoptest::Compositor plainDesktop(false);
    if (!plainDesktop.ready()) {
        GTEST_SKIP() << "the session composites of its own";
    }
    FixtureApp vault(launchedAs("org.example.Vault"));
    FixtureApp cover(launchedAs("org.example.Cover"));
    ASSERT_TRUE(vault.started() && cover.started());
    ASSERT_TRUE(vault.canvas(200, 200, 600, 400, "SECRET", "Vault"));
    // Shown later, so above the vault, over its right part.
    ASSERT_TRUE(cover.canvas(500, 300, 600, 400, "COVER", "Cover"));

    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.1}, {{"org.example.Vault"}, {}}, samples.output(),
                  [](const DisplayStreamError&) {});
    // The window above may be shown a moment before it is painted.
    ASSERT_TRUE(waitForColour(samples, 560, 360, QColor(Qt::white))) << "the window above it is kept";
    const ostrel::BGRAImage& image = *samples.last()->image;
    EXPECT_EQ(pixelAt(image, 260, 260), blank) << "what shows of the vault is blank";
    EXPECT_EQ(pixelAt(image, 450, 580), blank) << "the vault beside and below the window above";
    stream->stop();
}

TEST_F(DisplayStreamTest, AWindowThatChangesBetweenTwoPicturesIsTakenAsItStandsAtTheSecond) {
    desktoptest::Compositor plainDesktop(false);
    if (!plainDesktop.ready()) {
        GTEST_SKIP() << "the session composites of its own";
    }
    FixtureApp vault(launchedAs("org.example.Vault"));
    FixtureApp cover(launchedAs("org.example.Cover"));
    FixtureApp elsewhere(launchedAs("org.example.Elsewhere"));
    ASSERT_TRUE(vault.started() && cover.started() && elsewhere.started());
    ASSERT_TRUE(vault.canvas(200, 200, 600, 400, "SECRET", "Vault"));
    ASSERT_TRUE(cover.canvas(500, 300, 600, 400, "COVER", "Cover"));
    ASSERT_TRUE(elsewhere.canvas(1300, 100, 300, 200, "ELSEWHERE", "Elsewhere"));

    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.1}, {{"org.example.Vault"}, {}}, samples.output(),
                  [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitForColour(samples, 560, 360, QColor(Qt::white))) << "the window above the vault is kept";
    ASSERT_TRUE(waitForColour(samples, 260, 260, blank)) << "what shows of the vault is blank";

    // Said to be drawn half see-through, the window above hides nothing of the vault, though on this
    // desktop not a pixel changes for it: only the server's word on the window tells.
    const QString coverWindow =
        desktoptest::runTool("xdotool", {"search", "--onlyvisible", "--name", "^Cover$"}).split('\n').first();
    ASSERT_FALSE(coverWindow.isEmpty());
    desktoptest::runTool("xprop", {"-id", coverWindow, "-f", "_NET_WM_WINDOW_OPACITY", "32c", "-set",
                                   "_NET_WM_WINDOW_OPACITY", "0x7fffffff"});
    // A change elsewhere brings the next picture.
    for (const QString word : {"ANCHOR", "BEACON", "CAPSTAN"}) {
        ASSERT_TRUE(elsewhere.canvas(1300, 100, 300, 200, word, "Elsewhere"));
        if (waitForColour(samples, 560, 360, blank)) {
            break;
        }
    }
    ASSERT_EQ(pixelAt(*samples.last()->image, 560, 360), blank)
        << "the vault under the window above is blanked in the next picture";
    stream->stop();
}

// A receiver that holds only the newest picture, as the recorder does: the stream writes the pictures
// before it again.
TEST_F(DisplayStreamTest, APicturePutTogetherFromTheOnesBeforeShowsTheScreenAsAWholeGrabDoes) {
    FixtureApp left(launchedAs("org.example.Left"));
    FixtureApp right(launchedAs("org.example.Right"));
    ASSERT_TRUE(left.started() && right.started());
    ASSERT_TRUE(left.canvas(100, 600, 300, 200, "LEFT", "Left"));
    ASSERT_TRUE(right.canvas(1300, 100, 300, 200, "RIGHT", "Right"));
    Newest newest;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.05}, {}, newest.output(), [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitUntil([&] { return newest.count() >= 1; }));
    int turn = 0;
    for (const QString word : {"ANCHOR", "BEACON", "CAPSTAN", "DAVIT", "EMBER", "FATHOM"}) {
        const std::size_t before = newest.count();
        FixtureApp& canvas = turn++ % 2 == 0 ? left : right;
        ASSERT_TRUE(turn % 2 == 1 ? canvas.canvas(100, 600, 300, 200, word, "Left")
                                  : canvas.canvas(1300, 100, 300, 200, word, "Right"));
        ASSERT_TRUE(waitUntil([&] { return newest.count() > before; }))
            << "a picture after " << word.toStdString();
    }

    // The first picture of a stream is grabbed whole.
    EXPECT_TRUE(waitUntilWhole(newest)) << "the newest picture is the screen as it stands";
    stream->stop();
}

TEST_F(DisplayStreamTest, UnderACompositorThatFadesWindowsThePicturesFollowTheFadeToItsEnd) {
    // Fading a window in or out in small steps, one every hundredth of a second, for more than a second and
    // a half (longer than its effects are waited for), unless the session composites of its own.
    desktoptest::Compositor fading(
        true, "picom",
        {"--config", "/dev/null", "--backend", "xrender", "-f", "-D", "10", "-I", "0.006", "-O", "0.006"});
    ASSERT_TRUE(fading.ready());
    // A clock at the top of the terminal and its caret at the bottom: the compositor draws the window
    // again from the one to the other each second, though only the two changed.
    desktoptest::InstalledProgram clock("xterm", QStringList{"-geometry", "60x20+100+100", "-title", "Clock",
                                                             "-e", "watch", "-n", "1", "date"});
    ASSERT_TRUE(clock.started());
    ASSERT_TRUE(waitUntil([&] { return frameOf(clock.pid(), "Clock").has_value(); }));
    Newest newest;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.05}, {}, newest.output(), [](const DisplayStreamError&) {});
    const std::size_t first = newest.count();
    ASSERT_TRUE(waitUntil([&] { return newest.count() >= first + 3; })) << "the clock ticked";
    EXPECT_TRUE(waitUntilWhole(newest)) << "the ticking clock as it stands";

    // The compositor fades a new window in, and out once it closes, with no window drawing.
    {
        FixtureApp visitor;
        ASSERT_TRUE(visitor.started());
        ASSERT_TRUE(visitor.swatch(900, 200, 600, 500, "#000000"));
        EXPECT_TRUE(waitUntilWhole(newest)) << "the window as it stands faded in";
    }
    EXPECT_TRUE(waitUntilWhole(newest)) << "the window gone once faded out";
    stream->stop();
}

TEST_F(DisplayStreamTest, AnXtermInFrontOfAnExcludedWindowStaysWhole) {
    desktoptest::Compositor plainDesktop(false);
    if (!plainDesktop.ready()) {
        GTEST_SKIP() << "the session composites of its own";
    }
    // The xterm's own border and title bar lie over the vault too.
    ASSERT_NO_FATAL_FAILURE(showVaultBehindAnXterm());
    ASSERT_TRUE(ostrel::Rect({200, 200, 700, 500}).contains(*front)) << "the xterm lies inside the vault";

    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.1}, {{"org.example.Vault"}, {}}, samples.output(),
                  [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitForColour(samples, 230, 230, blank)) << "what shows of the vault is blank";
    const ostrel::BGRAImage& image = *samples.last()->image;
    // Every pixel of the xterm's frame is its own, out to its edges; the vault shows right beside it.
    int blanked = 0;
    for (int y = int(front->minY()); y < int(front->maxY()); ++y) {
        for (int x = int(front->minX()); x < int(front->maxX()); ++x) {
            blanked += pixelAt(image, x, y) == blank ? 1 : 0;
        }
    }
    EXPECT_EQ(blanked, 0) << "of " << front->width << " x " << front->height;
    const int middle = int(front->minY() + front->height / 2);
    EXPECT_EQ(pixelAt(image, int(front->minX()) - 1, middle), blank);
    EXPECT_EQ(pixelAt(image, int(front->maxX()), middle), blank);
    stream->stop();
}

TEST_F(DisplayStreamTest, OfTwoApplicationsOfOneProcessOnlyTheExcludedOneIsBlankedBehindAnother) {
    // An office suite's way: one process, launched from the writer's desktop file, whose windows
    // each name their own application by their class, the writer's shown first.
    testsupport::TemporaryDirectory data;
    std::filesystem::create_directories(data.path() / "applications");
    std::ofstream(data.path() / "applications" / "org.example.Writer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Writer\nExec=suite "
           "--writer\nStartupWMClass=suite-writer\n";
    std::ofstream(data.path() / "applications" / "org.example.Sheets.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sheets\nExec=suite "
           "--sheets\nStartupWMClass=suite-sheets\n";
    DesktopFileApplications installed({data.path()}, "");
    X11DisplayCapture suiteCapture(installed);
    FixtureApp suite(launchedAs("org.example.Writer"));
    ASSERT_TRUE(suite.started());
    ASSERT_TRUE(suite.canvas(100, 200, 700, 500, "DRAFT", "Suite Writer", "suite-writer"));
    ASSERT_TRUE(suite.canvas(1000, 200, 700, 500, "LEDGER", "Suite Sheets", "suite-sheets"));
    // Shown later, so in front of the sheets, over their middle.
    desktoptest::InstalledProgram xterm(
        "xterm", {"-geometry", "40x12+1200+300", "-title", "Front Xterm", "-e", "sleep", "60"});
    ASSERT_TRUE(xterm.started());
    ASSERT_TRUE(waitUntil([&] { return frameOf(xterm.pid(), "Front Xterm").has_value(); }));

    Samples samples;
    std::unique_ptr<DisplayStream> stream = suiteCapture.makeStream(display.id);
    stream->start({1920, 1080, 0.1}, {{"org.example.Sheets"}, {}}, samples.output(),
                  [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitForColour(samples, 1050, 250, blank)) << "what shows of the sheets is blank";
    const ostrel::BGRAImage& image = *samples.last()->image;
    EXPECT_EQ(pixelAt(image, 1650, 650), blank) << "the sheets beside the xterm";
    EXPECT_EQ(pixelAt(image, 150, 250), QColor(Qt::white)) << "the writer of the same process is kept";
    EXPECT_EQ(pixelAt(image, 750, 650), QColor(Qt::white));
    stream->stop();
}

// A compositing manager may draw any window translucent (inactive ones dimmed, fading in): nothing
// in front of an excluded window hides it, and all of its frame is blanked, with the windows over it
// that are not the active one.
TEST_F(DisplayStreamTest, UnderACompositorAnExcludedWindowIsBlankedWholeWhateverLiesOverIt) {
    desktoptest::Compositor composited(true);
    ASSERT_TRUE(composited.ready());
    ASSERT_NO_FATAL_FAILURE(showVaultBehindAnXterm());
    // The active window stands elsewhere.
    FixtureApp elsewhere(launchedAs("org.example.Elsewhere"));
    ASSERT_TRUE(elsewhere.started());
    ASSERT_TRUE(elsewhere.canvas(1300, 100, 300, 200, "ELSEWHERE", "Elsewhere"));
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<X11StackedWindow> stack = readWindowStack(*x11);
        return std::any_of(stack.begin(), stack.end(), [&](const X11StackedWindow& window) {
            return window.pid == elsewhere.pid() && window.active;
        });
    }));

    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.1}, {{"org.example.Vault"}, {}}, samples.output(),
                  [](const DisplayStreamError&) {});
    ASSERT_TRUE(
        waitForColour(samples, int(front->x + front->width / 2), int(front->y + front->height / 2), blank))
        << "the window over it is blanked where it lies over it";
    const DisplaySample sample = *samples.last();
    EXPECT_EQ(pixelAt(*sample.image, 230, 230), blank);
    ASSERT_TRUE(sample.regions);
    double blanked = 0;
    for (const ostrel::Rect& rect : sample.regions->blanked) {
        blanked += rect.width * rect.height;
    }
    EXPECT_GE(blanked, 700.0 * 500.0) << "the vault's whole frame";
    stream->stop();
}

// The window the user works in keeps its own pixels where it lies over an excluded window: they come
// from its own contents, which hold nothing of what lies behind it, once it has drawn them while the
// stream watched it: a window that drew before is asked to draw again. What another window lays over
// it there stays blank with the excluded window.
TEST_F(DisplayStreamTest, UnderACompositorTheActiveWindowOverAnExcludedOneKeepsItsOwnPixels) {
    desktoptest::Compositor composited(true);
    ASSERT_TRUE(composited.ready());
    FixtureApp vaultApp(launchedAs("org.example.Vault"));
    ASSERT_TRUE(vaultApp.started());
    ASSERT_TRUE(vaultApp.swatch(200, 200, 700, 500, vaultGreen.name()));
    // It draws before the stream watches it, then nothing of its own accord.
    desktoptest::InstalledProgram frontXterm(
        "xterm", {"-geometry", "40x12+400+300", "-title", "Front Xterm", "-e", "sleep", "60"});
    ASSERT_TRUE(frontXterm.started());
    ASSERT_TRUE(waitUntil([&] { return (front = frameOf(frontXterm.pid(), "Front Xterm")).has_value(); }));
    ASSERT_TRUE(ostrel::Rect({200, 200, 700, 500}).contains(*front)) << "the xterm lies inside the vault";
    // Kept above every other window, over the xterm's lower right corner and beyond the vault.
    FixtureApp coverApp(launchedAs("org.example.Cover"));
    ASSERT_TRUE(coverApp.started());
    const ostrel::Rect coverArea{front->maxX() - 60, front->maxY() - 50, 400, 300};
    ASSERT_TRUE(coverApp.canvas(int(coverArea.x), int(coverArea.y), int(coverArea.width),
                                int(coverArea.height), "COVER", "Cover"));
    desktoptest::runTool("wmctrl", {"-r", "Cover", "-b", "add,above"});
    const QString xtermWindow =
        desktoptest::runTool("xdotool", {"search", "--onlyvisible", "--name", "^Front Xterm$"})
            .split('\n')
            .first();
    desktoptest::runTool("xdotool", {"windowactivate", "--sync", xtermWindow});
    std::optional<ostrel::Rect> cover;
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<X11StackedWindow> stack = readWindowStack(*x11);
        const auto xterm = std::find_if(stack.begin(), stack.end(), [&](const X11StackedWindow& window) {
            return window.pid == frontXterm.pid();
        });
        const auto above = std::find_if(
            xterm, stack.end(), [&](const X11StackedWindow& window) { return window.pid == coverApp.pid(); });
        cover = above != stack.end() ? std::optional(above->frame) : std::nullopt;
        return xterm != stack.end() && xterm->active && cover;
    })) << "the xterm is the active window, the cover above it";

    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.1}, {{"org.example.Vault"}, {}}, samples.output(),
                  [](const DisplayStreamError&) {});
    // Its text area, away from the cover; xterm draws black on white.
    const int insideX = int(front->x + 40);
    const int insideY = int(front->y + front->height / 2);
    // Asked to draw itself again once watched, it draws all of its window.
    ASSERT_TRUE(waitForColour(samples, insideX, insideY, QColor(Qt::white)))
        << "the xterm's own pixels where it lies over the vault";
    const DisplaySample sample = *samples.last();
    const ostrel::BGRAImage& image = *sample.image;
    // What it drew: its window inside its padding.
    const xcb_window_t client = xtermWindow.toUInt();
    const auto size = x11Reply(
        xcb_get_geometry_reply(x11->connection(), xcb_get_geometry(x11->connection(), client), nullptr));
    const auto place = x11Reply(xcb_translate_coordinates_reply(
        x11->connection(), xcb_translate_coordinates(x11->connection(), client, x11->root(), 0, 0), nullptr));
    ASSERT_TRUE(size && place);
    const ostrel::Rect text =
        ostrel::Rect{double(place->dst_x), double(place->dst_y), double(size->width), double(size->height)}
            .insetBy(2, 2);
    ASSERT_TRUE(front->contains(text));
    int blanked = 0;
    for (int y = int(text.minY()); y < int(text.maxY()); ++y) {
        for (int x = int(text.minX()); x < int(text.maxX()); ++x) {
            if (!cover->contains({double(x), double(y), 1, 1})) {
                blanked += pixelAt(image, x, y) == blank ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(blanked, 0) << "of the xterm's " << text.width << " x " << text.height
                          << " pixels of text area outside the cover";
    EXPECT_EQ(vaultGreenPixels(image), 0) << "pixels of the vault's colour in the picture";
    EXPECT_EQ(pixelAt(image, 230, 230), blank) << "the vault beside the xterm";
    EXPECT_EQ(pixelAt(image, int(front->maxX() - 20), int(front->maxY() - 10)), blank)
        << "the cover where it lies over the xterm and the vault";
    EXPECT_NE(pixelAt(image, int(cover->maxX() - 20), int(cover->maxY() - 20)), blank)
        << "the cover beyond the vault";
    ASSERT_TRUE(sample.regions);
    const auto inside = [](const std::vector<ostrel::Rect>& rects, int x, int y) {
        return std::any_of(rects.begin(), rects.end(), [&](const ostrel::Rect& rect) {
            return rect.contains({double(x), double(y), 1, 1});
        });
    };
    EXPECT_FALSE(inside(sample.regions->blanked, insideX, insideY)) << "told as not blanked";
    EXPECT_TRUE(inside(sample.regions->activeWindow, insideX, insideY));
    stream->stop();
}

// The server makes a window's pixmap (when it is mapped, and at each change of its size) a copy of
// what the screen shows there, so that a window that paints no background seems to have none: under a
// compositor, the pixels of the excluded window behind. A window that maps over it and draws nothing,
// as a program that hangs, shows none of them however many pictures are taken, though it is the
// active one; what it draws itself is put back.
TEST_F(DisplayStreamTest, UnderACompositorAnActiveWindowShowsOnlyWhatItDrewItselfOverAnExcludedOne) {
    desktoptest::Compositor composited(true);
    ASSERT_TRUE(composited.ready());
    FixtureApp vaultApp(launchedAs("org.example.Vault"));
    ASSERT_TRUE(vaultApp.started());
    ASSERT_TRUE(vaultApp.swatch(200, 200, 700, 500, vaultGreen.name()));
    // Repainted to bring new pictures, beside the vault.
    FixtureApp elsewhere(launchedAs("org.example.Elsewhere"));
    ASSERT_TRUE(elsewhere.started());
    ASSERT_TRUE(elsewhere.canvas(1300, 100, 300, 200, "ELSEWHERE", "Elsewhere"));
    {
        Samples unfiltered;
        std::unique_ptr<DisplayStream> watcher = capture->makeStream(display.id);
        watcher->start({1920, 1080, 0.1}, {}, unfiltered.output(), [](const DisplayStreamError&) {});
        ASSERT_TRUE(waitUntil([&] {
            const auto sample = unfiltered.last();
            return sample && sample->image && vaultGreenPixels(*sample->image) > 300 * 200;
        })) << "the screen shows the vault where the still window maps";
        watcher->stop();
    }
    FixtureApp stillApp(launchedAs("org.example.Still"));
    ASSERT_TRUE(stillApp.started());
    ASSERT_TRUE(stillApp.stillWindow(400, 300, 300, 200, "Still Window"));
    const QString stillWindow =
        desktoptest::runTool("xdotool", {"search", "--onlyvisible", "--name", "^Still Window$"})
            .split('\n')
            .first();
    desktoptest::runTool("xdotool", {"windowactivate", "--sync", stillWindow});
    std::optional<ostrel::Rect> still;
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<X11StackedWindow> stack = readWindowStack(*x11);
        const auto found = std::find_if(stack.begin(), stack.end(), [&](const X11StackedWindow& window) {
            return window.pid == stillApp.pid() && window.active;
        });
        still = found != stack.end() ? std::optional(found->frame) : std::nullopt;
        return still.has_value();
    })) << "the still window is the active window";
    const int insideX = int(still->x + still->width / 2);
    const int insideY = int(still->y + still->height / 2);
    ASSERT_TRUE(ostrel::Rect({200, 200, 700, 500}).contains(*still)) << "it lies inside the vault";

    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.1}, {{"org.example.Vault"}, {}}, samples.output(),
                  [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitUntil([&] { return samples.count() >= 1; }));
    for (const QString word : {"ANCHOR", "BEACON", "CAPSTAN", "DAVIT"}) {
        const std::size_t before = samples.count();
        ASSERT_TRUE(elsewhere.canvas(1300, 100, 300, 200, word, "Elsewhere"));
        ASSERT_TRUE(waitUntil([&] { return samples.count() > before; }))
            << "a picture after " << word.toStdString();
    }
    std::size_t seen = 0;
    for (const DisplaySample& sample : samples.all()) {
        ASSERT_TRUE(sample.image && sample.regions);
        EXPECT_EQ(vaultGreenPixels(*sample.image), 0) << "pixels of the vault's colour in picture " << seen;
        EXPECT_EQ(pixelAt(*sample.image, insideX, insideY), blank) << "the still window in picture " << seen;
        ++seen;
    }

    ASSERT_TRUE(stillApp.fillStillWindow());
    ASSERT_TRUE(waitForColour(samples, insideX, insideY, QColor(Qt::white)))
        << "what the still window drew itself is put back";
    const DisplaySample filled = *samples.last();
    EXPECT_EQ(vaultGreenPixels(*filled.image), 0) << "pixels of the vault's colour in the picture";
    EXPECT_EQ(pixelAt(*filled.image, 230, 230), blank) << "the vault beside the still window";
    stream->stop();
}

// A panel of another program shows the titles of every window, the excluded one's too, minimised or
// not.
TEST_F(DisplayStreamTest, WhileAnExcludedWindowIsOpenAPanelIsBlankedAndOtherwiseTold) {
    const auto panelProgram = X11Connection::open();
    ASSERT_TRUE(panelProgram);
    xcb_connection_t* connection = panelProgram->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // A window of one colour of that program, of this type when given; its frame once it shows.
    const auto show = [&](int x, int y, int width, int height, std::uint32_t colour,
                          std::optional<xcb_atom_t> type) -> std::optional<ostrel::Rect> {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &colour);
        if (type) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                                panelProgram->ewmh()->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32, 1, &*type);
        }
        xcb_map_window(connection, window);
        xcb_flush(connection);
        std::optional<ostrel::Rect> frame;
        waitUntil([&] {
            for (const X11StackedWindow& stacked : readWindowStack(*x11)) {
                if (stacked.client == window) {
                    frame = stacked.frame;
                }
            }
            return frame.has_value();
        });
        return frame;
    };
    const std::optional<ostrel::Rect> panelFrame =
        show(0, 1040, 1920, 40, 0x20c040, panelProgram->ewmh()->_NET_WM_WINDOW_TYPE_DOCK);
    ASSERT_TRUE(panelFrame);
    const int panelX = int(panelFrame->x + 50);
    const int panelY = int(panelFrame->y + panelFrame->height / 2);
    vault.emplace(launchedAs("org.example.Vault"));
    ASSERT_TRUE(vault->started());

    Samples samples;
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id);
    stream->start({1920, 1080, 0.1}, {{"org.example.Vault"}, {}}, samples.output(),
                  [](const DisplayStreamError&) {});
    ASSERT_TRUE(waitForColour(samples, panelX, panelY, QColor(0x20, 0xc0, 0x40)))
        << "no excluded window is mapped: the panel is kept";
    const auto inside = [](const std::vector<ostrel::Rect>& rects, int x, int y) {
        return std::any_of(rects.begin(), rects.end(), [&](const ostrel::Rect& rect) {
            return rect.contains({double(x), double(y), 1, 1});
        });
    };
    ASSERT_TRUE(samples.last()->regions);
    EXPECT_TRUE(inside(samples.last()->regions->titles, panelX, panelY)) << "and told as showing titles";

    ASSERT_TRUE(vault->canvas(200, 200, 600, 400, "SECRET", "Vault"));
    ASSERT_TRUE(waitForColour(samples, panelX, panelY, blank)) << "the excluded window is mapped";
    const DisplaySample sample = *samples.last();
    ASSERT_TRUE(sample.regions);
    EXPECT_TRUE(sample.regions->titles.empty());
    EXPECT_TRUE(inside(sample.regions->blanked, panelX, panelY));
    EXPECT_TRUE(inside(sample.regions->activeWindow, 500, 400)) << "the vault is the active window";
    EXPECT_FALSE(inside(sample.regions->activeWindow, panelX, panelY));
    // Its text is read from its client window, not from the title bar the window manager draws.
    std::optional<X11StackedWindow> framed;
    for (const X11StackedWindow& stacked : readWindowStack(*x11)) {
        if (stacked.pid == vault->pid()) {
            framed = stacked;
        }
    }
    ASSERT_TRUE(framed && framed->clientArea);
    ASSERT_GT(framed->clientArea->y, framed->frame.y + 2) << "the window manager drew a title bar";
    const int middle = int(framed->clientArea->x + framed->clientArea->width / 2);
    EXPECT_FALSE(inside(sample.regions->activeWindow, middle, int(framed->frame.y + 1))) << "its title bar";
    EXPECT_TRUE(inside(sample.regions->activeWindow, middle, int(framed->clientArea->y + 1)));

    // Minimised, the vault leaves the screen, once the window manager's animation of it ended, but not
    // the task list of a panel. A window shown then marks a picture taken since.
    const QString vaultWindow =
        desktoptest::runTool("xdotool", {"search", "--onlyvisible", "--name", "^Vault$"}).split('\n').first();
    ASSERT_FALSE(vaultWindow.isEmpty());
    desktoptest::runTool("xdotool", {"windowminimize", "--sync", vaultWindow});
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<X11StackedWindow> stack = readWindowStack(*x11);
        return std::none_of(stack.begin(), stack.end(), [&](const X11StackedWindow& window) {
            return window.pid == vault->pid() ||
                   (window.showsTitles && window.frame.width > 1 && !window.frame.intersects(*panelFrame));
        });
    })) << "the vault is no longer mapped";
    // The first picture that shows a new window of this colour at this point: one taken since.
    const auto markedPicture = [&](int x, int y, std::uint32_t colour) -> std::optional<DisplaySample> {
        const std::optional<ostrel::Rect> marker = show(x, y, 200, 200, colour, std::nullopt);
        if (!marker ||
            !waitForColour(samples, int(marker->x + 100), int(marker->y + 100), QColor::fromRgb(colour))) {
            return std::nullopt;
        }
        return samples.last();
    };
    const std::optional<DisplaySample> minimised = markedPicture(1400, 100, 0x3050e0);
    ASSERT_TRUE(minimised && minimised->regions);
    EXPECT_TRUE(inside(minimised->regions->blanked, panelX, panelY)) << "the panel, which still names it";
    EXPECT_TRUE(minimised->regions->titles.empty());

    // Closed, it is named nowhere.
    vault.reset();
    ASSERT_TRUE(waitUntil([&] {
        const auto open = X11WindowServer(x11).openWindows();
        return open && std::find(open->begin(), open->end(), vaultWindow.toUInt()) == open->end();
    })) << "the vault is closed";
    const std::optional<DisplaySample> closed = markedPicture(1400, 400, 0xe05030);
    ASSERT_TRUE(closed && closed->image);
    EXPECT_EQ(pixelAt(*closed->image, panelX, panelY), QColor(0x20, 0xc0, 0x40))
        << "the panel is kept once the vault is closed";
    stream->stop();
}

TEST_F(DisplayStreamTest, AnXtermThatKeepsPrintingMovesTheScreenHoweverSmallItIs) {
    // 50 x 14 characters: under 4 % of the display, decorations included.
    desktoptest::InstalledProgram xterm("xterm",
                                        {"-geometry", "50x14+100+100", "-title", "Printing Xterm", "-e", "sh",
                                         "-c", "while :; do date +%s.%N; sleep 0.02; done"});
    ASSERT_TRUE(xterm.started());
    std::optional<ostrel::Rect> frame;
    ASSERT_TRUE(waitUntil([&] { return (frame = frameOf(xterm.pid(), "Printing Xterm")).has_value(); }));
    ASSERT_LT(frame->width * frame->height, 0.04 * display.bounds.width * display.bounds.height);

    X11WindowServer windowServer(x11);
    WindowKinds kinds(*workspace);
    WindowList windowList(windowServer, kinds);
    const auto capturer = DisplayCapturer::make(display.id, *capture, windowList, systemClock());
    // Samples ten times a second, so the motion test sees its dozen within a few seconds.
    capturer->start({}, {1920, 1080, 0.1});
    EXPECT_TRUE(waitUntil([&] { return capturer->isContinuouslyChanging(systemClock().uptime()); }));
    capturer->stop();
}

TEST_F(DisplayStreamTest, AStreamOfADisplayThatIsNotThereDoesNotStart) {
    std::unique_ptr<DisplayStream> stream = capture->makeStream(display.id + 12345);
    try {
        stream->start(
            {1920, 1080, 1}, {}, [](const DisplaySample&) {}, [](const DisplayStreamError&) {});
        FAIL() << "started";
    } catch (const DisplayStreamError& error) {
        EXPECT_EQ(error.kind(), DisplayStreamError::Kind::displayChanged);
    }
}

} // namespace
} // namespace vesperline::platform
