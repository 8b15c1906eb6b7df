// The main window's recording pulse on a real desktop, with and without a compositing manager: its
// pictures are put straight onto the window, so the X server shows the ring growing while Qt
// repaints nothing; while another program's window is the one in use, or covers the whole main
// window, the pulse rests, and it starts again when the main window is shown and used.
#include "DesktopSession.h"

#include "App/Model/AppModelFixture.h"

#include "Platform/Fake/FakeBrowserAccessibilityLaunch.h"
#include "Platform/Fake/FakeFileViewer.h"
#include "Platform/Fake/FakeInstalledApplications.h"
#include "Platform/Fake/FakeLoginItem.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11WindowActivation.h"
#include "Platform/Linux/X11WindowOcclusion.h"
#include "Platform/Linux/X11WindowPixels.h"
#include "Support/PaintCounter.h"
#include "UI/Main/WindowManager.h"
#include "UI/Shared/PulseRing.h"

#include <QImage>
#include <QWindow>

#include <set>

namespace vesperline {
namespace {

using desktoptest::runTool;
using desktoptest::waitUntil;

// What the X server shows of `area` of `window`, read over a connection of its own.
QImage shownOn(std::uintptr_t window, const QRect& area) {
    const auto x11 = platform::X11Connection::open();
    const auto image = platform::x11Reply(xcb_get_image_reply(
        x11->connection(),
        xcb_get_image(x11->connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_window_t>(window),
                      static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                      static_cast<std::uint16_t>(area.width()), static_cast<std::uint16_t>(area.height()),
                      ~0u),
        nullptr));
    if (!image) {
        return {};
    }
    return QImage(xcb_get_image_data(image.get()), area.width(), area.height(), area.width() * 4,
                  QImage::Format_RGB32)
        .copy();
}

class MainWindowPulseTest : public testing::AppModelFixture, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        REQUIRE_DESKTOP_SESSION();
        compositor = std::make_unique<desktoptest::Compositor>(GetParam());
        if (!compositor->ready()) {
            GTEST_SKIP() << "the session composites of its own";
        }
        completeOnboarding();
        launch();
        manager = std::make_unique<WindowManager>(
            *model,
            WindowManager::Services{
                applications, activation, fileViewer, loginItem, browserLaunch, occlusion, pixels, {}});
        ASSERT_TRUE(cover.started());
    }
    void TearDown() override {
        manager.reset();
        AppModelFixture::TearDown();
        compositor.reset();
    }

    std::unique_ptr<desktoptest::Compositor> compositor;

    platform::X11WindowActivation activation;
    platform::X11WindowOcclusion occlusion;
    platform::X11WindowPixels pixels;
    platform::FakeInstalledApplications applications;
    platform::FakeFileViewer fileViewer;
    platform::FakeLoginItem loginItem;
    platform::FakeBrowserAccessibilityLaunch browserLaunch;
    desktoptest::FixtureApp cover{desktoptest::launchedAs("org.example.Cover")};
    std::unique_ptr<WindowManager> manager;
};

TEST_P(MainWindowPulseTest, TheRingGrowsOnScreenWithoutRepaintsAndRestsWhileCoveredOrAnotherWindowIsInUse) {
    manager->showMainWindow();
    MainWindow& window = *manager->mainWindow();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle()->isExposed(); }));
    auto* ring = window.findChild<PulseRing*>("pulseRing");
    ASSERT_TRUE(waitUntil([&] { return ring->animating(); })) << "recording";
    const QRect area(ring->mapTo(&window, QPoint()), ring->size());

    // Several different pictures of the ring reach the screen while Qt paints none.
    waitUntil([] { return false; }, 0.3);
    {
        testsupport::PaintCounter paints(*ring);
        std::set<QByteArray> seen;
        waitUntil([&] {
            const QImage shown = shownOn(window.winId(), area);
            seen.insert(QByteArray(reinterpret_cast<const char*>(shown.constBits()), shown.sizeInBytes()));
            return seen.size() >= 4;
        });
        EXPECT_GE(seen.size(), 4u) << "the ring moves on screen";
        EXPECT_EQ(paints.count(), 0);
    }

    // Another program's window over the whole main window: the pulse rests.
    const QRect whole = window.frameGeometry().adjusted(-20, -60, 20, 20);
    ASSERT_TRUE(cover.swatch(whole.x(), whole.y(), whole.width(), whole.height(), "#808080"));
    // The keyboard stays with the main window, so only the cover can rest the pulse.
    runTool("xdotool", {"windowfocus", "--sync", QString::number(window.winId())});
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    EXPECT_TRUE(waitUntil([&] { return !ring->animating(); }));
    // Raised again, it pulses.
    manager->showMainWindow();
    EXPECT_TRUE(waitUntil([&] { return ring->animating(); }));

    // Another program's window in use beside it: the dot holds still until the main window is used.
    ASSERT_TRUE(cover.swatch(0, 0, 60, 60, "#808080"));
    runTool("xdotool", {"search", "--name", "^Fixture Swatch$", "windowactivate", "--sync"});
    EXPECT_TRUE(waitUntil([&] { return !ring->animating(); }));
    manager->showMainWindow();
    EXPECT_TRUE(waitUntil([&] { return ring->animating(); }));
}

INSTANTIATE_TEST_SUITE_P(Compositing, MainWindowPulseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Composited" : "Plain";
                         });

} // namespace
} // namespace vesperline
