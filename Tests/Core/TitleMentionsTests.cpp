/*
 * Checks mentionsAny, which tells whether any line of read text names one of the given window
 * titles. By the cases, letter case, runs of spaces and dash forms are evened out, a title may run
 * on across two lines, and a browser's own suffix may be left off. A browser name alone, a new or
 * empty tab, a title below the shortest length, or an empty list on either side never counts as a
 * mention.
 */
#include "Rules/TitleMentions.h"

#include <gtest/gtest.h>

namespace ostrel::TitleMentions {
namespace {

TEST(TitleMentionsTest, TextNamingAWindowThatIsNotRecorded) {
    // The page name is followed by the browser's private-window suffix, which the cases keep, drop
    // or change.
    const std::string privatePage = "Harbour tender offers — Mozilla Firefox Private Browsing";
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> titles;
        bool mentions;
    } cases[] = {
        {"a launcher's list holds the whole title",
         {"1  firefox-esr  Harbour tender offers — Mozilla Firefox Private Browsing"},
         {privatePage},
         true},
        {"a list that shows the page without the browser's name",
         {"Harbour tender offers"},
         {privatePage},
         true},
        {"other dashes, letter case and spaces",
         {"HARBOUR   tender offers - mozilla firefox private browsing"},
         {privatePage},
         true},
        {"a title running on to the next line", {"... Harbour tender", "offers ..."}, {privatePage}, true},
        {"a Chromium page", {"Tabs: Quarterly numbers"}, {"Quarterly numbers - Chromium"}, true},
        {"a password prompt's whole title",
         {"zenity  Unlock vault hunter2 at once"},
         {"Unlock vault hunter2"},
         true},
        {"only a word of the title", {"Harbour news"}, {privatePage}, false},
        {"the browser's name alone is no page", {"Mozilla Firefox Private Browsing"}, {privatePage}, false},
        {"a private window's empty page",
         {"New Private Tab — Mozilla Firefox Private Browsing", "Mozilla Firefox Private Browsing"},
         {"New Private Tab — Mozilla Firefox Private Browsing", "Mozilla Firefox Private Browsing"},
         false},
        {"a new tab of Chromium, and an empty title",
         {"New Tab - Chromium", "New Tab"},
         {"New Tab - Chromium", ""},
         false},
        {"a title too short to tell", {"Notes: abc and more"}, {"abc"}, false},
        {"a short page still counts whole", {"Tabs: abc - Chromium"}, {"abc - Chromium"}, true},
        {"no window hidden", {privatePage}, {}, false},
        {"nothing read", {}, {privatePage}, false},
    };
    // A three-letter title is too short to match on its own, yet the same title with its browser
    // suffix still matches when the whole string appears in a line.
    for (const auto& c : cases) {
        EXPECT_EQ(mentionsAny(c.lines, c.titles), c.mentions) << c.name;
    }
}

} // namespace
} // namespace ostrel::TitleMentions
