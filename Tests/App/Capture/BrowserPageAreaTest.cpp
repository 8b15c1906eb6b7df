// Where the front browser window shows its page: found once per window and title, then followed with
// one read a frame.
#include "Capture/BrowserPageArea.h"
#include "Platform/Fake/FakeAccessibility.h"
#include "Platform/Fake/FakeWindowServer.h"

#include <gtest/gtest.h>

namespace vesperline {
namespace {

using ostrel::Rect;
using platform::AccessibleElement;
using platform::AccessibleRole;
using platform::FakeAccessibleNode;

class BrowserPageAreaTest : public ::testing::Test {
  protected:
    BrowserPageAreaTest() {
        for (int i = 0; i < 20; ++i) {
            ax.add({}, toolbar); // the buttons the search passes on its way
        }
        FakeAccessibleNode node{AccessibleRole::webArea};
        node.frame = Rect{0, 146, 1280, 887};
        page = ax.add(node, ax.add({}, window));
    }

    platform::FakeAccessibility ax;
    platform::FakeWindowServer windowServer;
    ostrel::SystemClock clock;
    WindowInspector inspector{ax, windowServer, clock};
    BrowserPageArea area{inspector};
    AccessibleElement window = ax.add({AccessibleRole::window});
    AccessibleElement toolbar = ax.add({}, window);
    AccessibleElement page;
};

TEST_F(BrowserPageAreaTest, TheTextWalksPageIsTakenAsItIs) {
    WindowInspector::Text read;
    read.shownPage = WindowInspector::ShownPage{page, Rect{0, 100, 640, 400}};
    EXPECT_EQ(area.frame(window, "News", read), (Rect{0, 100, 640, 400}));
    EXPECT_EQ(ax.batchedReads, 0);
}

TEST_F(BrowserPageAreaTest, APageFoundIsFollowedWithOneReadWhileItsWindowAndTitleStay) {
    EXPECT_EQ(area.frame(window, "News", {}), (Rect{0, 146, 1280, 887}));
    const int searched = ax.batchedReads;
    EXPECT_GT(searched, 20);

    ax.at(page).frame = Rect{40, 186, 1280, 887}; // the window moved
    EXPECT_EQ(area.frame(window, "News", {}), (Rect{40, 186, 1280, 887}));
    EXPECT_EQ(ax.batchedReads, searched + 1);

    EXPECT_EQ(area.frame(window, "Other page", {}), (Rect{40, 186, 1280, 887}));
    EXPECT_EQ(ax.batchedReads, 2 * searched + 1) << "another title: searched afresh";

    ax.at(page).showing = false;
    EXPECT_EQ(area.frame(window, "Other page", {}), std::nullopt) << "no page shown any more";
}

} // namespace
} // namespace vesperline
