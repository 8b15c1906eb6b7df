#include "Capture/WindowKinds.h"
#include "Platform/Fake/FakeWorkspace.h"

#include <gtest/gtest.h>

namespace vesperline {
namespace {

constexpr std::int32_t browserPID = 100;

class WindowKindsTest : public ::testing::Test {
  protected:
    WindowKindsTest() { workspace.applications[browserPID] = {browserPID, "firefox", "Firefox"}; }

    platform::FakeWorkspace workspace;
    WindowKinds kinds{workspace};
};

TEST_F(WindowKindsTest, AReusedProcessIDIsLookedUpAgain) {
    EXPECT_TRUE(kinds.isBrowserProcess(browserPID, "firefox"));
    workspace.applications[browserPID] = {browserPID, "org.gnome.Calculator", "Calculator"};
    EXPECT_TRUE(kinds.isBrowserProcess(browserPID, "firefox")) << "same owner: the cached answer";
    EXPECT_FALSE(kinds.isBrowserProcess(browserPID, "gnome-calculator"));
    EXPECT_EQ(workspace.lookups[browserPID], 2);
    EXPECT_FALSE(kinds.isBrowserProcess(31337, "gone")) << "no such process: no browser";
}

TEST_F(WindowKindsTest, TheCacheIsEmptiedWhenFull) {
    for (std::int32_t pid = 1000; pid < 1501; ++pid) {
        kinds.isBrowserProcess(pid, "app");
    }
    kinds.isBrowserProcess(1000, "app");
    EXPECT_EQ(workspace.lookups[1000], 1) << "501 entries fit";
    kinds.isBrowserProcess(5000, "app");
    kinds.isBrowserProcess(1000, "app");
    EXPECT_EQ(workspace.lookups[1000], 2) << "the 502nd process emptied the cache";
}

} // namespace
} // namespace vesperline
