/*
 * Checks the rules that decide which windows a screen picture must blank and where the blanks go.
 * verdict judges one window from its facts and the settings. verdicts passes an owner's verdict on
 * to its dialogs. maskedFrames and masks turn verdicts into frames, and masks gives no value when
 * a window to hide is not where the previous window list had it. Masks are padded, clipped to the
 * display, given as fractions of it and sorted. Decision holds the outcome as a skip or a capture
 * with masks.
 */
#include "Rules/WindowPrivacy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {
namespace {

using WindowPrivacy::Verdict;
using WindowPrivacy::VerdictMap;
using Windows = std::vector<ScreenWindow>;

// Builds a window with no owner, so it keeps its own verdict and never takes another window's.
ScreenWindow window(std::uint32_t id, std::int32_t pid, Rect frame) {
    return {id, pid, frame, std::nullopt};
}

TEST(WindowPrivacy, JudgesOneBrowserWindow) {
    const std::vector<std::string> excluded = {"bank.example"};
    // The title alone marks a private window: with the switch on it gives privateWindow even when
    // the marker reports false.
    const std::optional<std::string> privateTitle = "Start Page (Incognito)";
    const std::optional<std::string> harmlessTitle = "Weather";
    const std::optional<std::string> harmlessURL = "https://weather.test/";
    const std::optional<std::string> excludedURL = "https://www.bank.example/login";
    const struct {
        const char* name;
        std::optional<std::string> title;
        std::optional<std::string> url;
        std::optional<bool> isPrivate;
        bool skipPrivate;
        std::vector<std::string> sites;
        Verdict expected;
    } cases[] = {
        {"switch off, private title", privateTitle, harmlessURL, std::nullopt, false, excluded,
         Verdict::allow},
        {"switch off, reported private", harmlessTitle, harmlessURL, true, false, excluded, Verdict::allow},
        {"switch on, private title", privateTitle, harmlessURL, false, true, excluded,
         Verdict::privateWindow},
        {"switch on, reported private and excluded", harmlessTitle, excludedURL, true, true, excluded,
         Verdict::privateWindow},
        {"excluded site", harmlessTitle, excludedURL, false, true, excluded, Verdict::excludedSite},
        {"excluded site, switch off", harmlessTitle, excludedURL, std::nullopt, false, excluded,
         Verdict::excludedSite},
        {"switch on, private state unknown", harmlessTitle, harmlessURL, std::nullopt, true, excluded,
         Verdict::unknown},
        {"switch off, no address, sites listed", harmlessTitle, std::nullopt, std::nullopt, false, excluded,
         Verdict::unknown},
        {"switch off, no address, no sites",
         harmlessTitle,
         std::nullopt,
         std::nullopt,
         false,
         {},
         Verdict::allow},
        {"switch on, known not private", harmlessTitle, harmlessURL, false, true, excluded, Verdict::allow},
    };
    for (const auto& c : cases) {
        WindowFacts facts;
        facts.browser = true;
        facts.title = c.title;
        facts.url = c.url;
        facts.privateMarker = c.isPrivate;
        // With the switch off, a private title or marker is ignored, but an excluded site still
        // counts. A missing address gives unknown only while sites are listed, since there is then
        // nothing to check them against.
        EXPECT_EQ(WindowPrivacy::verdict(facts, {c.skipPrivate, c.sites}), c.expected) << c.name;
    }
}

TEST(WindowPrivacy, TheStrongestReasonNamesTheVerdict) {
    // The settings skip private windows and list one excluded site and two excluded applications;
    // by the cases, the last list names browsers that are recorded without a private marker.
    const PrivacySettings settings{
        true, {"bank.example"}, {"org.keepassxc.KeePassXC", "Excluded"}, {"luakit"}};
    // In order, the arguments are: a password field, the application, whether it is a browser,
    // whether its kind of private marker is known, the marker's value and the address.
    const auto facts = [](bool secure, std::optional<std::string> app, bool browser, bool markerKnown,
                          std::optional<bool> marker, std::optional<std::string> url) {
        WindowFacts built;
        built.secure = secure;
        built.appID = std::move(app);
        built.browser = browser;
        built.markerKnown = markerKnown;
        built.privateMarker = marker;
        built.url = std::move(url);
        return built;
    };
    const std::string bank = "https://bank.example/";
    const std::string news = "https://news.test/";
    const struct {
        const char* name;
        WindowFacts facts;
        Verdict expected;
    } cases[] = {
        {"a password field beats everything", facts(true, "Excluded", true, false, true, bank),
         Verdict::secure},
        {"an excluded application beats a private window", facts(false, "Excluded", true, true, true, bank),
         Verdict::excludedApp},
        {"a private window beats an excluded site", facts(false, "firefox", true, true, true, bank),
         Verdict::privateWindow},
        {"an unknown marker beats an excluded site", facts(false, "qute", true, false, std::nullopt, bank),
         Verdict::unknownBrowser},
        {"an excluded site beats an unknown private state",
         facts(false, "firefox", true, true, std::nullopt, bank), Verdict::excludedSite},
        {"no private state read", facts(false, "firefox", true, true, std::nullopt, news), Verdict::unknown},
        {"an ordinary page", facts(false, "firefox", true, true, false, news), Verdict::allow},
        {"a program that is no browser needs no marker",
         facts(false, "editor", false, true, std::nullopt, {}), Verdict::allow},
        {"a program that is no browser, showing an excluded site",
         facts(false, "mail", false, true, std::nullopt, bank), Verdict::excludedSite},
        {"a browser recorded anyway", facts(false, "luakit", true, false, std::nullopt, news),
         Verdict::allow},
        {"a browser recorded anyway, on an excluded site", facts(false, "luakit", true, false, false, bank),
         Verdict::excludedSite},
        {"a browser recorded anyway, with a private title", facts(false, "luakit", true, false, true, news),
         Verdict::privateWindow},
    };
    // The pairs rank the reasons this way: a password field over an excluded application, that
    // over a private window, a private window and an unknown marker each over an excluded site,
    // and an excluded site over an unknown private state. A program that is no browser needs no
    // marker. A browser in the last list gives allow even without a marker value, but its site and
    // its private flag are still checked.
    for (const auto& c : cases) {
        EXPECT_EQ(WindowPrivacy::verdict(c.facts, settings), c.expected) << c.name;
    }
    // With private windows recorded, a browser's marker kind does not matter.
    EXPECT_EQ(WindowPrivacy::verdict(facts(false, "qute", true, false, std::nullopt, news), {false}),
              Verdict::allow);
}

TEST(WindowPrivacy, OnlyTransientWindowsFollowTheirOwnersVerdict) {
    // Builds a dialog, that is, a window whose transientFor holds its owner's number.
    const auto transient = [](std::uint32_t id, std::int32_t pid, Rect frame, std::uint32_t owner) {
        ScreenWindow result = window(id, pid, frame);
        result.transientFor = owner;
        return result;
    };
    // A dialog takes its owner's verdict only when the owner is in the list, both share a process
    // and the dialog's frame lies wholly inside the owner's. Window 5 spans 460 to 501 across
    // while window 1 ends at 500, so it stays unknown.
    const Windows windows = {
        window(1, 10, {0, 0, 500, 400}),           // judged allowed
        window(2, 10, {0, 0, 500, 400}),           // same place, same process, not judged
        window(3, 10, {100, 100, 50, 50}),         // inside 1, but not tied to it
        transient(4, 10, {100, 100, 50, 50}, 1),   // a dialog of 1
        transient(5, 10, {460, 100, 41, 50}, 1),   // a dialog of 1 sticking out by one point
        transient(6, 11, {100, 100, 50, 50}, 1),   // claims 1 from another process
        transient(7, 10, {100, 100, 50, 50}, 8),   // a dialog of a private window
        window(8, 10, {50, 50, 300, 300}),         // judged private
        transient(9, 10, {100, 100, 50, 50}, 2),   // a dialog of the window nobody judged
        window(10, 10, {0, 0, 500, 400}),          // own verdict kept
        transient(11, 10, {100, 100, 50, 50}, 40), // its owner is not in the list
    };
    // Any window missing from this map comes out unknown unless it inherits. The inherited value
    // is the owner's result, so the dialog of unjudged window 2 stays unknown. Window 7 inherits
    // from window 8 even though it comes first in the list.
    const VerdictMap known = {{1, Verdict::allow}, {8, Verdict::privateWindow}, {10, Verdict::excludedSite}};
    const VerdictMap expected = {
        {1, Verdict::allow},         {2, Verdict::unknown},       {3, Verdict::unknown},
        {4, Verdict::allow},         {5, Verdict::unknown},       {6, Verdict::unknown},
        {7, Verdict::privateWindow}, {8, Verdict::privateWindow}, {9, Verdict::unknown},
        {10, Verdict::excludedSite}, {11, Verdict::unknown}};
    // The result holds an entry for every window in the list, judged or not.
    EXPECT_EQ(WindowPrivacy::verdicts(windows, known), expected);

    // A repeated number keeps the later window's verdict.
    const Windows repeated = {window(7, 10, {0, 0, 10, 10}), window(8, 10, {0, 0, 100, 100}),
                              transient(7, 10, {10, 10, 10, 10}, 8)};
    // The second window 7 is a dialog of 8, with its square at 10 to 20 lying inside 8's square at
    // 0 to 100, so it takes excludedSite; the first window 7, on its own, would be unknown.
    EXPECT_EQ(WindowPrivacy::verdicts(repeated, {{8, Verdict::excludedSite}}).at(7), Verdict::excludedSite);
    EXPECT_TRUE(WindowPrivacy::verdicts({}, known).empty());
}

TEST(WindowPrivacy, MaskedFramesSkipAllowedAndOffDisplayWindows) {
    const Rect display{0, 0, 1000, 500};
    const Windows windows = {
        window(1, 1, {10, 10, 100, 100}),  // allowed
        window(2, 1, {20, 20, 100, 100}),  // private
        window(3, 1, {30, 30, 100, 100}),  // no verdict at all: hidden
        window(4, 1, {1200, 0, 100, 100}), // on another display
        window(2, 1, {40, 40, 100, 100}),  // same number later: replaces
    };
    // Window 3 has no verdict and is still masked. Window 4 is unknown, but it starts at 1200,
    // past the display's right edge at 1000, so it is left out. Window 2 appears twice, and its
    // later frame is kept.
    const VerdictMap verdicts = {{1, Verdict::allow}, {2, Verdict::privateWindow}, {4, Verdict::unknown}};
    const std::unordered_map<std::uint32_t, Rect> expected = {{2, {40, 40, 100, 100}},
                                                              {3, {30, 30, 100, 100}}};
    EXPECT_EQ(WindowPrivacy::maskedFrames(windows, verdicts, display), expected);
}

TEST(WindowPrivacy, MasksOnlyWindowsThatStayedPut) {
    const Rect display{0, 0, 1000, 500};
    const ScreenWindow hidden = window(1, 1, {100, 50, 200, 100});
    const ScreenWindow allowed = window(2, 1, {0, 0, 1000, 500});
    const ScreenWindow elsewhere = window(3, 1, {1500, 0, 300, 300}); // another display
    const VerdictMap verdicts = {
        {1, Verdict::privateWindow}, {2, Verdict::allow}, {3, Verdict::unknown}, {4, Verdict::unknown}};
    const ScreenWindow moved = window(1, 1, {101, 50, 200, 100});
    // Its frame ends exactly where the display ends, but its 2-point padding reaches inside, so it
    // too must stay put.
    const ScreenWindow touching = window(4, 1, {1000, 0, 300, 300}); // shares the display's right edge
    const ScreenWindow touchingMoved = window(4, 1, {1000, 10, 300, 300});
    // Window 3 lies wholly beyond the display, so moving it does not stop the picture.
    const ScreenWindow movedElsewhere = window(3, 1, {1600, 0, 300, 300});
    using Masks = std::optional<std::vector<Rect>>;
    // An empty list means capture with nothing blanked; no value means the picture is refused.
    const Masks none = std::vector<Rect>{};
    // Window 1's frame padded by 2 is 98, 48, 204 by 104 points; divided by the display's 1000 by
    // 500, that gives 0.098, 0.096, 0.204 and 0.208.
    const Masks workedExample = std::vector<Rect>{{0.098, 0.096, 0.204, 0.208}};

    const struct {
        const char* name;
        std::optional<Windows> previous;
        Windows current;
        Masks expected;
    } cases[] = {
        {"nothing to hide, no previous list", std::nullopt, {allowed}, none},
        {"nothing to hide now or before", Windows{allowed}, {allowed}, none},
        {"window to hide, no previous list", std::nullopt, {hidden}, std::nullopt},
        {"window to hide in place", Windows{allowed, hidden}, {hidden, allowed}, workedExample},
        {"window moved by one point", Windows{hidden}, {moved}, std::nullopt},
        {"window to hide closed since", Windows{hidden, allowed}, {allowed}, std::nullopt},
        {"window to hide appeared since", Windows{allowed}, {allowed, hidden}, std::nullopt},
        {"window touching the display in place: its padding shows",
         Windows{hidden, touching},
         {hidden, touching},
         std::vector<Rect>{{0.998, 0, 0.002, 0.604}, {0.098, 0.096, 0.204, 0.208}}},
        {"window touching the display moved",
         Windows{hidden, touching},
         {hidden, touchingMoved},
         std::nullopt},
        {"off-display window moved: not checked",
         Windows{hidden, elsewhere},
         {hidden, movedElsewhere},
         workedExample},
    };
    // A window to hide must appear in the previous list with the same frame. Without a previous
    // list, or when it moved, closed or appeared in between, masks gives no value. Allowed windows
    // may change order.
    for (const auto& c : cases) {
        // The last argument is the padding in points. The touching window padded spans 998 to 1304
        // by -2 to 302; clipped to the display, that is 998 to 1000 by 0 to 302, which gives
        // 0.998, 0, 0.002 and 0.604. It sorts first because its top is higher.
        EXPECT_EQ(WindowPrivacy::masks(c.previous, c.current, verdicts, display, 2.0), c.expected) << c.name;
    }
}

TEST(WindowPrivacy, MasksOnlyWhatShowsOfAWindowBehindOthers) {
    const Rect display{0, 0, 1000, 500};
    const VerdictMap verdicts = {{1, Verdict::privateWindow}};
    // Builds window 1 at 100, 100, 400 by 200, with coveringFrames listing what lies in front of
    // it.
    const auto behind = [](std::vector<Rect> covers) {
        ScreenWindow hidden = window(1, 1, {100, 100, 400, 200});
        hidden.coveringFrames = std::move(covers);
        return hidden;
    };
    // The blank reaches the padding (2 points) under the edges of what lies in front.
    const Rect rightHalf{300, 50, 500, 400};
    // Around middle, the top band is padded to y 98 to 152 and the bottom band to 198 to 302. The
    // side pieces fill only 152 to 198 between them, so the four blanks do not overlap, and each
    // side piece still reaches 2 points under middle's edges.
    const Rect middle{200, 150, 100, 50};
    using Masks = std::optional<std::vector<Rect>>;
    const struct {
        const char* name;
        ScreenWindow previous;
        ScreenWindow current;
        Masks expected;
    } cases[] = {
        {"nothing in front: the whole window", behind({}), behind({}),
         std::vector<Rect>{{0.098, 0.196, 0.404, 0.408}}},
        {"a window in front of its right part", behind({rightHalf}), behind({rightHalf}),
         std::vector<Rect>{{0.098, 0.196, 0.204, 0.408}}},
        {"what lies in front moved: the whole window", behind({{310, 50, 500, 400}}), behind({rightHalf}),
         std::vector<Rect>{{0.098, 0.196, 0.404, 0.408}}},
        {"what lies in front appeared: the whole window", behind({}), behind({rightHalf}),
         std::vector<Rect>{{0.098, 0.196, 0.404, 0.408}}},
        // The list before the picture shows the right half in front already: it keeps its pixels,
        // while the part of the one that came since is blanked (it may have come after the grab).
        {"another window came to the front: only its part is blanked", behind({rightHalf}),
         behind({{100, 100, 100, 200}, rightHalf}), std::vector<Rect>{{0.098, 0.196, 0.204, 0.408}}},
        {"a window in front went away: its part is blanked, the one that stayed keeps its pixels",
         behind({middle, rightHalf}), behind({rightHalf}), std::vector<Rect>{{0.098, 0.196, 0.204, 0.408}}},
        {"covered whole: nothing to blank", behind({display}), behind({display}), std::vector<Rect>{}},
        {"a small window in the middle: the four parts around it", behind({middle}), behind({middle}),
         std::vector<Rect>{{0.098, 0.196, 0.404, 0.108},
                           {0.098, 0.304, 0.104, 0.092},
                           {0.298, 0.304, 0.204, 0.092},
                           {0.098, 0.396, 0.404, 0.208}}},
    };
    for (const auto& c : cases) {
        // Only covering frames found at the same place in both lists are taken out of the blank;
        // one that moved, appeared or went away leaves its part blanked.
        const Masks masks = WindowPrivacy::masks(Windows{c.previous}, {c.current}, verdicts, display, 2.0);
        // Checking has_value first stops the test before the dereferences below can run on an
        // empty result.
        ASSERT_EQ(masks.has_value(), c.expected.has_value()) << c.name;
        ASSERT_EQ(masks->size(), c.expected->size()) << c.name;
        for (std::size_t i = 0; i < masks->size(); ++i) {
            // Fractions are compared within 1e-12, since dividing by the display size does not
            // give exact decimals.
            EXPECT_NEAR((*masks)[i].x, (*c.expected)[i].x, 1e-12) << c.name << " " << i;
            EXPECT_NEAR((*masks)[i].y, (*c.expected)[i].y, 1e-12) << c.name << " " << i;
            EXPECT_NEAR((*masks)[i].width, (*c.expected)[i].width, 1e-12) << c.name << " " << i;
            EXPECT_NEAR((*masks)[i].height, (*c.expected)[i].height, 1e-12) << c.name << " " << i;
        }
    }
}

TEST(WindowPrivacy, MasksAreClippedAndSortedTopToBottomThenLeftToRight) {
    const Rect display{1000, 0, 1000, 500}; // a second display right of the main one
    const Windows windows = {
        window(1, 1, {1600, 200, 100, 100}), window(2, 1, {1100, 200, 100, 100}),
        window(3, 1, {900, -100, 300, 200}), // reaches beyond the top left corner
    };
    // An empty verdict map leaves every window needing a mask, and zero padding keeps the frames
    // as they are. Window 3 spans 900 to 1200 by -100 to 100, which clips to 1000 to 1200 by 0 to
    // 100; measured from the display's own corner, that is 0, 0, 0.2, 0.2.
    const auto masks = WindowPrivacy::masks(windows, windows, {}, display, 0);
    // Sorted by top edge first: window 3 at 0, then windows 2 and 1 at 0.4, ordered by their left
    // edges of 0.1 and 0.6.
    const std::vector<Rect> expected = {{0, 0, 0.2, 0.2}, {0.1, 0.4, 0.1, 0.2}, {0.6, 0.4, 0.1, 0.2}};
    ASSERT_TRUE(masks);
    ASSERT_EQ(masks->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR((*masks)[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR((*masks)[i].y, expected[i].y, 1e-12) << i;
        EXPECT_NEAR((*masks)[i].width, expected[i].width, 1e-12) << i;
        EXPECT_NEAR((*masks)[i].height, expected[i].height, 1e-12) << i;
    }
}

TEST(WindowPrivacy, RefusesMasksThatCannotBeMeasured) {
    const Windows windows = {window(1, 1, {10, 10, 10, 10})};
    // A display width that is not a number gives no value.
    EXPECT_EQ(WindowPrivacy::masks(windows, windows, {}, {0, 0, NAN, 500}, 2), std::nullopt);
    // A display without area shows no window, so there is nothing to hide.
    EXPECT_EQ(WindowPrivacy::masks(windows, windows, {}, {0, 0, 0, 500}, 2), std::vector<Rect>{});
    // A padding that is not a number also gives no value, even for a window that fits on the
    // display.
    EXPECT_EQ(WindowPrivacy::masks(windows, windows, {}, {0, 0, 100, 100}, NAN), std::nullopt);
}

TEST(WindowPrivacy, DecisionsCompareByOutcomeAndMasks) {
    using WindowPrivacy::Decision;
    EXPECT_EQ(Decision::skip(), Decision::skip());
    // Skipping differs from capturing with no masks.
    EXPECT_NE(Decision::skip(), Decision::capture({}));
    EXPECT_EQ(Decision::capture({{0, 0, 1, 1}}), Decision::capture({{0, 0, 1, 1}}));
    // Masks compare in order, so the same two rectangles in another order make a different
    // decision.
    EXPECT_NE(Decision::capture({{0, 0, 1, 1}, {0, 0, 0.5, 0.5}}),
              Decision::capture({{0, 0, 0.5, 0.5}, {0, 0, 1, 1}}));
    EXPECT_TRUE(Decision::skip().isSkip());
    EXPECT_FALSE(WindowPrivacy::needsMask(Verdict::allow));
    EXPECT_TRUE(WindowPrivacy::needsMask(Verdict::unknown));
}

} // namespace
} // namespace ostrel
