// Whether anyone can see a widget, on a real desktop: the window manager minimising its window, as
// the title bar's button does, and bringing it back, as a click in a task list does.
#include "DesktopSession.h"

#include "UI/Shared/WidgetSight.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace vesperline {
namespace {

using desktoptest::runTool;
using desktoptest::waitUntil;

TEST(WidgetSightTest, TheWindowManagerMinimisingAndRestoringTheWindowTakesItsWidgetsOutOfSightAndBack) {
    REQUIRE_DESKTOP_SESSION();
    QWidget window;
    window.setWindowTitle("Sight");
    window.resize(300, 200);
    auto* layout = new QVBoxLayout(&window);
    auto* inside = new QLabel("inside", &window);
    layout->addWidget(inside);
    auto* later = new QLabel("shown while minimised", &window);
    later->hide();
    layout->addWidget(later);
    WidgetSight sight(*inside);
    WidgetSight laterSight(*later);
    std::vector<bool> changes;
    QObject::connect(&sight, &WidgetSight::seenChanged, [&](bool seen) { changes.push_back(seen); });

    window.show();
    ASSERT_TRUE(waitUntil([&] { return sight.seen(); }));
    const QString id = QString::number(window.winId());
    runTool("xdotool", {"windowminimize", id});
    ASSERT_TRUE(waitUntil([&] { return !sight.seen(); }));
    EXPECT_TRUE(inside->isVisible()) << "Qt still counts the widgets of a minimised window visible";
    later->show();
    EXPECT_TRUE(later->isVisible());
    EXPECT_FALSE(laterSight.seen()) << "shown while its window is minimised";

    runTool("xdotool", {"windowactivate", id});
    ASSERT_TRUE(waitUntil([&] { return sight.seen() && laterSight.seen(); }));
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

} // namespace
} // namespace vesperline
