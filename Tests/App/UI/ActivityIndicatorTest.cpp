/*
 * Checks that the activity indicator spins only while it is shown and its window is neither hidden
 * nor minimised. It must follow changes to its own visibility and to the window's state, whichever
 * comes first.
 */
#include "UI/Shared/ActivityIndicator.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace vesperline;

namespace {

// An indicator, hidden, in a window that is shown.
struct IndicatorWindow {
    IndicatorWindow() {
        // The window owns the indicator and deletes it. The indicator is hidden at first, so each
        // test chooses when it appears.
        indicator = new ActivityIndicator(16, &window);
        indicator->hide();
        window.resize(60, 60);
        window.show();
    }

    QWidget window;
    ActivityIndicator* indicator;
};

} // namespace

TEST(ActivityIndicatorTest, ItTurnsOnlyWhileShownInAWindowThatIsNotMinimised) {
    IndicatorWindow shown;
    EXPECT_FALSE(shown.indicator->spinning());
    shown.indicator->show();
    EXPECT_TRUE(shown.indicator->spinning());
    shown.window.showMinimized();
    EXPECT_FALSE(shown.indicator->spinning());
    shown.window.showNormal();
    EXPECT_TRUE(shown.indicator->spinning());
    shown.indicator->hide();
    EXPECT_FALSE(shown.indicator->spinning());
}

TEST(ActivityIndicatorTest, OneShownWhileItsWindowIsMinimisedTurnsOnceTheWindowIsRestored) {
    IndicatorWindow minimised;
    minimised.window.showMinimized();
    minimised.indicator->show();
    EXPECT_FALSE(minimised.indicator->spinning());
    minimised.window.showNormal();
    EXPECT_TRUE(minimised.indicator->spinning());
}
