#include "Rules/AppCatalog.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ostrel {
namespace {

TEST(AppCatalog, CategoriesFollowListPrecedence) {
    const struct {
        std::optional<std::string> bundleID;
        AppCategory expected;
    } cases[] = {
        {std::nullopt, AppCategory::normal},
        {"com.apple.Safari", AppCategory::normal}, // browser, but not OCR-preferred
        {"com.google.Chrome", AppCategory::ocrPreferred},
        {"com.spotify.client", AppCategory::media}, // also OCR-preferred: media wins
        {"com.hnc.Discord", AppCategory::call},     // also OCR-preferred: call wins
        {"us.zoom.xos", AppCategory::call},
        {"com.microsoft.teams2", AppCategory::call},
        {"org.videolan.vlc", AppCategory::media},
        {"com.utmapp.UTM", AppCategory::ocrPreferred},
        {"com.google.chrome", AppCategory::normal}, // letter case differs
        {"", AppCategory::normal},
        // Linux desktop-file ids of the same applications.
        {"vlc", AppCategory::media},
        {"spotify", AppCategory::media},
        {"discord", AppCategory::call},
        {"google-chrome", AppCategory::ocrPreferred},
        {"Google-chrome", AppCategory::ocrPreferred},
        {"code", AppCategory::ocrPreferred},
        {"firefox", AppCategory::normal},
        // Snaps: "<snap>_<application>".
        {"chromium_chromium", AppCategory::ocrPreferred},
        {"spotify_spotify", AppCategory::media},
        {"discord_discord", AppCategory::call},
        {"firefox_firefox", AppCategory::normal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppCatalog::category(c.bundleID), c.expected) << c.bundleID.value_or("<none>");
    }
}

TEST(AppCatalog, RecognisesBrowsersExactly) {
    for (const char* id :
         {"com.apple.Safari", "org.mozilla.firefox", "ru.yandex.desktop.yandex-browser", "firefox",
          "firefox-esr", "chromium", "google-chrome", "brave-browser", "microsoft-edge", "vivaldi-stable",
          "Google-chrome", "Chromium", "firefox_firefox", "chromium_chromium", "opera_opera",
          "my-firefox_firefox", "org.gnome.Epiphany", "epiphany", "Epiphany"}) {
        EXPECT_TRUE(AppCatalog::isBrowser(std::string(id))) << id;
    }
    // Not snap ids: a snap name is lower case, and the part after the underscore must be listed.
    for (const char* id : {"com.apple.safari", "Firefox", "com.tinyspeck.slackmacgap", "", "code", "firefox_",
                           "_firefox", "Firefox_firefox", "org.example_firefox", "firefox_editor"}) {
        EXPECT_FALSE(AppCatalog::isBrowser(std::string(id))) << id;
    }
    EXPECT_FALSE(AppCatalog::isBrowser(std::nullopt));
}

TEST(AppCatalog, TheChromiumFamilyIsKnownByItsDesktopFilesProgramsAndWindowClasses) {
    for (const char* id :
         {"chromium", "google-chrome-stable", "brave-browser-stable", "microsoft-edge-stable",
          "vivaldi-stable", "opera", "Chromium", "chromium_chromium"}) {
        EXPECT_TRUE(AppCatalog::isChromiumFamily(id)) << id;
    }
    // Other browsers, and a sandbox's launcher, which takes none of the family's switches.
    for (const char* id :
         {"firefox-esr", "epiphany", "flatpak", "org.chromium.Chromium", "com.google.Chrome", ""}) {
        EXPECT_FALSE(AppCatalog::isChromiumFamily(id)) << id;
    }
}

TEST(AppCatalog, OffersTheMessagingAppsOnceEachBundleIdentifiersFirst) {
    const std::vector<std::string>& apps = AppCatalog::messagingApps();
    const std::vector<std::string> bundleIDs{"net.whatsapp.WhatsApp", "com.apple.MobileSMS",
                                             "ru.keepcoder.Telegram", "com.tinyspeck.slackmacgap",
                                             "com.hnc.Discord",       "org.whispersystems.signal-desktop"};
    ASSERT_GT(apps.size(), bundleIDs.size());
    EXPECT_EQ(std::vector<std::string>(apps.begin(), apps.begin() + 6), bundleIDs);
    EXPECT_EQ(std::set<std::string>(apps.begin(), apps.end()).size(), apps.size()) << "an id is listed twice";
}

TEST(AppCatalog, ABrowserIsKnownByAnyOfItsIds) {
    // GNOME Web before GTK names it on its window: the window class and the executable.
    EXPECT_TRUE(AppCatalog::isBrowser(std::string("Gnome-web"), {"Epiphany", "epiphany"}));
    EXPECT_TRUE(AppCatalog::isBrowser(std::string("firefox-esr"), {}));
    EXPECT_FALSE(AppCatalog::isBrowser(std::string("xfce4-terminal"), {"Xfce4-terminal"}));
    EXPECT_FALSE(AppCatalog::isBrowser(std::nullopt, {}));
}

TEST(AppCatalog, PasswordPromptsAreKnownByTheirFamilies) {
    // Executables, window classes and desktop-file ids of each family, variants no list names included.
    for (const char* id : {"pinentry",
                           "pinentry-qt",
                           "pinentry-gtk-2",
                           "Pinentry-gtk-2",
                           "pinentry-gnome3",
                           "pinentry-x2go",
                           "org.gnupg.pinentry-qt",
                           "ssh-askpass",
                           "x11-ssh-askpass",
                           "SshAskpass",
                           "ksshaskpass",
                           "org.kde.ksshaskpass",
                           "gnome-ssh-askpass",
                           "lxqt-openssh-askpass",
                           "polkit-gnome-authentication-agent-1",
                           "org.kde.polkit-kde-authentication-agent-1",
                           "lxpolkit",
                           "lxqt-policykit-agent",
                           "mate-authentication-agent",
                           "gcr-prompter",
                           "org.gnome.keyring.SystemPrompter",
                           "gnome-keyring-prompt",
                           "kdesu",
                           "lxqt-sudo"}) {
        EXPECT_TRUE(AppCatalog::isPasswordPrompt(std::string_view(id))) << id;
    }
    // Programs that name a secret without only asking for one, and names merely close to a prompt's.
    for (const char* id : {"keepassxc", "seahorse", "gnome-terminal", "org.gnome.Settings", "pin",
                           "askpass-notes", "sudoku", "", "-_."}) {
        EXPECT_FALSE(AppCatalog::isPasswordPrompt(std::string_view(id))) << id;
    }
    // Known by any of its ids: a prompt whose desktop file names it otherwise.
    EXPECT_TRUE(AppCatalog::isPasswordPrompt(std::string("gpg-prompt"), {"Pinentry-qt", "pinentry-qt"}));
    EXPECT_FALSE(AppCatalog::isPasswordPrompt(std::string("xterm"), {"XTerm"}));
    EXPECT_FALSE(AppCatalog::isPasswordPrompt(std::nullopt, {}));
}

TEST(AppCatalog, KnowsHowEachBrowserFamilyMarksItsPrivateWindows) {
    using Ids = std::vector<std::string>;
    const struct {
        std::optional<std::string> id;
        Ids others;
        std::optional<std::string_view> family; // none: its private windows cannot be told apart
    } cases[] = {
        {"firefox-esr", {"Navigator"}, "Firefox"},
        {"firefox_firefox", {}, "Firefox"},
        {"org.mozilla.firefox", {}, "Firefox"},
        {"chromium", {}, "Chromium"},
        {"com.brave.Browser", {}, "Chromium"},
        {std::nullopt, {"Google-chrome"}, "Chromium"},
        {"org.gnome.Epiphany", {"epiphany"}, "GNOME Web"},
        {"org.kde.falkon", {}, "Falkon"},
        {"org.qutebrowser.qutebrowser", {"qutebrowser"}, std::nullopt},
        {"luakit", {"Luakit"}, std::nullopt},
        {"app.zen_browser.zen", {}, std::nullopt},
        {std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<BrowserFamily> family = AppCatalog::browserFamily(c.id, c.others);
        ASSERT_EQ(family.has_value(), c.family.has_value()) << c.id.value_or("none");
        if (family) {
            EXPECT_EQ(family->name, *c.family);
            EXPECT_TRUE(family->markerKnown()) << family->name;
        }
    }
}

} // namespace
} // namespace ostrel
