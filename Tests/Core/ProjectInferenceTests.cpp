#include "Rules/ProjectInference.h"

#include "Rules/ProjectRule.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using ostrel::ProjectRule;
using ostrel::UUID;
using ostrel::ProjectInference::cleanTitle;
using ostrel::ProjectInference::host;
using ostrel::ProjectInference::infer;
using Text = std::optional<std::string>;

ProjectRule rule(std::string name, std::vector<std::string> keywords) {
    return ProjectRule{*UUID::parse("0F8FAD5B-D9CB-469F-A165-70867728950E"), std::move(name),
                       std::move(keywords)};
}

struct InferCase {
    const char* what;
    Text bundleID;
    Text appName;
    Text title;
    Text address;
    Text expected;
};

const std::string eighty(80, 'a');

// 80 user-perceived characters in 160 code points.
const std::string eightyAccented = [] {
    std::string text;
    for (int i = 0; i < 80; ++i) {
        text += "e\u0301";
    }
    return text;
}();

TEST(ProjectInference, ProjectsFromAppsAndTitles) {
    const InferCase cases[] = {
        {"editor drops app name, takes second part", "com.microsoft.VSCode", "Code",
         "\u25CF README.md \u2014 Tracker \u2014 Code", std::nullopt, "Tracker"},
        {"editor on Linux", "code", "Code", "main.cpp - vesperline - Code", std::nullopt, "vesperline"},
        {"editor single part", "dev.zed.Zed", "Zed", "tracker", std::nullopt, "tracker"},
        {"editor only the app name", "dev.zed.Zed", "Zed", "zed", std::nullopt, std::nullopt},
        {"editor without parts", "com.microsoft.VSCode", "Code", " \u25CF \u2014 * | ", std::nullopt,
         std::nullopt},
        {"xcode first part", "com.apple.dt.Xcode", "Xcode", "Tracker \u2014 README.md", std::nullopt,
         "Tracker"},
        {"xcode only glyphs", "com.apple.dt.Xcode", "Xcode", "\u2022 \u00B7 \u2022", std::nullopt,
         std::nullopt},
        {"terminal path", "com.apple.Terminal", "Terminal", "~/src/tracker \u2014 -zsh \u2014 80\u00D724",
         std::nullopt, "tracker"},
        {"terminal shell only", "com.apple.Terminal", "Terminal", "zsh", std::nullopt, std::nullopt},
        {"terminal size with spaces", "org.gnome.Terminal", "Terminal", "120 x 40 - Bash - Deploy",
         std::nullopt, "Deploy"},
        {"terminal root path", "kitty", "kitty", "/ - fish", std::nullopt, "/"},
        {"terminal path ignores bounds", "kitty", "kitty", "/srv/" + std::string(90, 'p') + "/", std::nullopt,
         std::string(90, 'p')},
        {"terminal one-letter folder", "kitty", "kitty", "~/x", std::nullopt, "x"},
        {"terminal keeps case", "kitty", "kitty", "SSH - Staging Box", std::nullopt, "Staging Box"},
        {"terminal user and host before the path", "org.gnome.Terminal", "Terminal",
         "me@laptop: ~/src/tracker", std::nullopt, "tracker"},
        {"terminal user and host without a space", "xterm", "xterm", "me@laptop:/srv/www", std::nullopt,
         "www"},
        {"terminal user and host only", "xterm", "xterm", "me@laptop: - bash", std::nullopt, std::nullopt},
        {"terminal address that is no prompt", "kitty", "kitty", "mail me@example.org", std::nullopt,
         "mail me@example.org"},
        {"document without extension", "com.apple.iWork.Pages", "Pages", "Budget Plan.pages \u2014 Edited",
         std::nullopt, "Budget Plan"},
        {"document with a dotted name", "com.microsoft.Word", "Word", "Letter to Mr. Smith", std::nullopt,
         "Letter to Mr. Smith"},
        {"document with a version number", "libreoffice-writer", "Writer", "Budget 2.5 - LibreOffice Writer",
         std::nullopt, "Budget 2.5"},
        {"document with a path", "org.gnome.Evince", "Evince", "reports/Q3.final.pdf", std::nullopt,
         "reports/Q3.final"},
        {"document hidden file name", "com.apple.Preview", "Preview", ".profile", std::nullopt, ".profile"},
        {"document brackets", "com.apple.Preview", "Preview", "(Beta)", std::nullopt, "Beta"},
        {"document edited inside", "com.apple.Preview", "Preview", "Report Edited", std::nullopt, "Report"},
        {"document 80 characters", "com.apple.Preview", "Preview", eighty, std::nullopt, eighty},
        {"document 81 characters", "com.apple.Preview", "Preview", eighty + "a", std::nullopt, std::nullopt},
        {"document 1 character", "com.apple.Preview", "Preview", "Q", std::nullopt, std::nullopt},
        {"document 80 accented characters", "com.apple.Preview", "Preview", eightyAccented, std::nullopt,
         eightyAccented},
        {"file manager whole title", "com.apple.finder", "Finder", "  Downloads \u2014 Old  ", std::nullopt,
         "Downloads \u2014 Old"},
        {"file manager empty title", "org.gnome.Nautilus", "Files", " ", std::nullopt, std::nullopt},
        {"browser host", "firefox", "Firefox", "Home", "https://WWW.Example.com/a", "example.com"},
        {"browser without address", "com.google.Chrome", "Chrome", "Tracker \u2014 Board", std::nullopt,
         std::nullopt},
        {"browser address without host", "com.google.Chrome", "Chrome", "Tracker", "about:blank",
         std::nullopt},
        {"unknown app", "org.example.Other", "Other", "Tracker \u2014 Board", std::nullopt, std::nullopt},
        {"no bundle identifier", std::nullopt, "Code", "README.md \u2014 Tracker", std::nullopt,
         std::nullopt},
        {"identifiers are case-sensitive", "com.microsoft.vscode", "Code", "a \u2014 Tracker", std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(infer(c.bundleID, c.appName, c.title, c.address, {}), c.expected) << c.what;
    }
}

TEST(ProjectInference, TerminalSkipsTheLoginName) {
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    std::string shouted = user->pw_name;
    for (auto& c : shouted) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(infer("kitty", "kitty", shouted + " - Release Notes", std::nullopt, {}), "Release Notes");
}

TEST(ProjectInference, UserRulesComeFirst) {
    const std::vector<ProjectRule> rules = {
        rule("Blank", {"", "   "}), rule("Tracker", {"tracker", " Issue Board "}),
        rule("Fruit", {"app"}),     rule("Coffee", {"Caf\u00E9"}),
        rule("", {"nameless"}),     rule("Site", {"example.org/docs"}),
    };
    const InferCase cases[] = {
        {"keyword trimmed and folded", "org.example.Other", "Other", "issue board \u2013 sprint 12",
         std::nullopt, "Tracker"},
        {"before a browser", "firefox", "Firefox", "Issue Board", "https://www.example.com/", "Tracker"},
        {"without bundle identifier", std::nullopt, std::nullopt, "TRACKER", std::nullopt, "Tracker"},
        {"substring anywhere", "org.example.Other", "Other", "Apple Music", std::nullopt, "Fruit"},
        {"diacritics and case fold", "org.example.Other", "Other", "CAFE menu", std::nullopt, "Coffee"},
        {"empty name returned", "org.example.Other", "Other", "Nameless thing", std::nullopt, ""},
        {"address is searched", "firefox", "Firefox", "Docs", "https://example.org/docs/start", "Site"},
        {"no rule matches, app decides", "firefox", "Firefox", "Docs", "https://www.example.com/",
         "example.com"},
        {"blank keywords never match", std::nullopt, std::nullopt, "   ", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(infer(c.bundleID, c.appName, c.title, c.address, rules), c.expected) << c.what;
    }
}

TEST(ProjectInference, CleanTitleCutsAtEverySeparator) {
    EXPECT_EQ(cleanTitle("\u25CF a \u2014 b \u2013 c - d | e \u00B7 f"),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(cleanTitle("\u2802 claude \u2810 - *draft* -  - x-y"),
              (std::vector<std::string>{"claude", "draft", "x-y"}));
    EXPECT_TRUE(cleanTitle(" \u2733 | \u273B ").empty());
}

TEST(ProjectRuleCoding, RoundTripAndStoredForm) {
    const ProjectRule original = rule("Tracker", {"tracker", "Issue Board"});
    const nlohmann::ordered_json json = original;
    EXPECT_EQ(json.dump(), R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"Tracker",)"
                           R"("keywords":["tracker","Issue Board"]})");
    EXPECT_EQ(json.get<ProjectRule>(), original);

    const auto lower = nlohmann::ordered_json::parse(
        R"([{"keywords":[],"name":"A","id":"0f8fad5b-d9cb-469f-a165-70867728950e"}])");
    const auto rules = lower.get<std::vector<ProjectRule>>();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].id, original.id);
    EXPECT_TRUE(rules[0].keywords.empty());
}

TEST(ProjectRuleCoding, RejectsMalformedRules) {
    const char* malformed[] = {
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"A"})",
        R"({"name":"A","keywords":[]})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","keywords":[]})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":3,"keywords":[]})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"A","keywords":"a"})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"A","keywords":["a",1]})",
        R"({"id":"not-a-uuid","name":"A","keywords":[]})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E0","name":"A","keywords":[]})",
        R"({"id":"0F8FAD5BD9CB469FA16570867728950E","name":"A","keywords":[]})",
        R"({"id":7,"name":"A","keywords":[]})",
        R"([])",
    };
    for (const char* text : malformed) {
        EXPECT_ANY_THROW(nlohmann::ordered_json::parse(text).get<ProjectRule>()) << text;
    }
}

TEST(ProjectRuleCoding, EqualityAndHashUseAllFields) {
    const auto a = rule("A", {"x", "y"});
    auto b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ProjectRule>()(a), std::hash<ProjectRule>()(b));
    b.keywords = {"y", "x"};
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<ProjectRule>()(a), std::hash<ProjectRule>()(b));
}

TEST(ProjectInferenceHost, TableOfAddresses) {
    struct Case {
        std::optional<std::string> address;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"https://www.Example.com/path?q=1#top", "example.com"},
        {"https://WWW.EXAMPLE.COM", "example.com"},
        {"http://user:secret@Docs.Example.org:8443/a", "docs.example.org"},
        {"https://wwwexample.com/", "wwwexample.com"},
        {"https://www2.example.com/", "www2.example.com"},
        {"https://sub.www.example.com/", "sub.www.example.com"},
        {"//www.example.net/relative", "example.net"},
        {"example.com/no/scheme", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        {"file:///home/user/notes.txt", std::nullopt},
        {"https://[2001:DB8::1]:8080/", "2001:db8::1"},
        {"http://192.168.0.1/admin", "192.168.0.1"},
        {"https://exa mple.com/", std::nullopt},
        {"not a url at all", std::nullopt},
        {"https://%C3%9Cber.example/", "\xC3\xBC"
                                       "ber.example"},
        // Raw letters and spaces, as browsers show addresses.
        {"https://de.wikipedia.org/wiki/K\u00F6ln", "de.wikipedia.org"},
        {"https://www.example.com/a b?q=x y", "example.com"},
        {"https://M\u00FCnchen.de/", "m\u00FCnchen.de"},
        {std::string("https://example.com\0.evil.org/", 30), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host(c.address), c.expected) << (c.address ? *c.address : "(absent)");
    }
}

TEST(ProjectInferenceScheme, TableOfAddresses) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt},
        {"HTTP://127.0.0.1:8766/page.html", "http"},
        {"file:///tmp/page.html", "file"},
        {"chrome://browser/content/browser.xhtml", "chrome"},
        {"about:newtab", "about"},
        {"127.0.0.1:8766/page.html", std::nullopt}, // an address bar's text: no scheme
        {"example.com/path", std::nullopt},
        {"https://de.wikipedia.org/wiki/K\u00F6ln", "https"},
        {std::string("https://a\0b", 11), std::nullopt},
    };
    for (const auto& [address, expected] : cases) {
        EXPECT_EQ(ostrel::ProjectInference::scheme(address), expected) << address.value_or("(absent)");
    }
}

} // namespace
