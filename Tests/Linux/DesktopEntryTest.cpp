// Adding an argument to the Exec lines of a desktop file, as the desktop will split them again.
#include "Platform/Linux/DesktopEntry.h"

#include <gtest/gtest.h>

namespace vesperline::platform {
namespace {

constexpr std::string_view flag = "--force-renderer-accessibility";

TEST(DesktopEntryTest, AnArgumentGoesRightAfterTheProgramOnce) {
    const struct {
        const char* what;
        const char* exec;
        const char* expected;
    } cases[] = {
        {"the program alone", "chromium", "chromium --force-renderer-accessibility"},
        {"a field code stays after it", "/usr/bin/chromium %U",
         "/usr/bin/chromium --force-renderer-accessibility %U"},
        {"options of the program stay after it", "chromium --incognito %U",
         "chromium --force-renderer-accessibility --incognito %U"},
        {"past env and its settings", "env VAR=1 OTHER=two chromium %U",
         "env VAR=1 OTHER=two chromium --force-renderer-accessibility %U"},
        {"a quoted program path with a blank", R"("/opt/My Browser/chrome" %U)",
         R"("/opt/My Browser/chrome" --force-renderer-accessibility %U)"},
        {"a quoted program path with an escaped quote", R"("/opt/a \"b\"/chrome" --new-window)",
         R"("/opt/a \"b\"/chrome" --force-renderer-accessibility --new-window)"},
        {"tabs and blanks between arguments as written", "chromium\t  %U",
         "chromium --force-renderer-accessibility\t  %U"},
        {"already there", "chromium --force-renderer-accessibility %U",
         "chromium --force-renderer-accessibility %U"},
        {"already there, later on", "env A=1 chromium %U --force-renderer-accessibility",
         "env A=1 chromium %U --force-renderer-accessibility"},
        {"only a longer switch of the same start is another one",
         "chromium --force-renderer-accessibility=basic",
         "chromium --force-renderer-accessibility --force-renderer-accessibility=basic"},
        {"no program", "", ""},
        {"env without a program", "env A=1", "env A=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopEntry::execAddingArgument(c.exec, flag), c.expected) << c.what;
        // The program the desktop starts is the same one.
        EXPECT_EQ(DesktopEntry::execProgram(DesktopEntry::execAddingArgument(c.exec, flag)),
                  DesktopEntry::execProgram(c.exec))
            << c.what;
    }
}

TEST(DesktopEntryTest, EveryLaunchGroupOfAFileGetsTheArgumentAndNothingElseChanges) {
    const std::string file = "# A browser\n"
                             "[Desktop Entry]\n"
                             "Name=Chromium\n"
                             "Name[de]=Chromium-Webbrowser\n"
                             "TryExec=chromium\n"
                             "Exec = /usr/bin/chromium %U  \n"
                             "Type=Application\n"
                             "Actions=new-window;incognito;\n"
                             "\n"
                             "[Desktop Action new-window]\n"
                             "Name=New Window\n"
                             "Exec=/usr/bin/chromium --force-renderer-accessibility\n"
                             "\n"
                             "[Desktop Action incognito]\n"
                             "Name=New Incognito Window\n"
                             "Exec=env\\sGTK_THEME=Adwaita chromium --incognito\r\n"
                             "[X-Shortcuts]\n"
                             "Exec=chromium --app=mail\n";
    const std::string expected =
        "# A browser\n"
        "[Desktop Entry]\n"
        "Name=Chromium\n"
        "Name[de]=Chromium-Webbrowser\n"
        "TryExec=chromium\n"
        "Exec = /usr/bin/chromium --force-renderer-accessibility %U  \n"
        "Type=Application\n"
        "Actions=new-window;incognito;\n"
        "\n"
        "[Desktop Action new-window]\n"
        "Name=New Window\n"
        "Exec=/usr/bin/chromium --force-renderer-accessibility\n"
        "\n"
        "[Desktop Action incognito]\n"
        "Name=New Incognito Window\n"
        "Exec=env GTK_THEME=Adwaita chromium --force-renderer-accessibility --incognito\r\n"
        "[X-Shortcuts]\n"
        "Exec=chromium --app=mail\n";
    const std::string changed = DesktopEntry::addingExecArgument(file, flag);
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(DesktopEntry::addingExecArgument(changed, flag), changed) << "added twice";
    // A file without a last line break keeps it so.
    EXPECT_EQ(DesktopEntry::addingExecArgument("[Desktop Entry]\nExec=chromium", flag),
              "[Desktop Entry]\nExec=chromium --force-renderer-accessibility");
    // An Exec before any group, or in a header that is not closed, belongs to no launch.
    EXPECT_EQ(DesktopEntry::addingExecArgument("Exec=chromium\n[Desktop Entry\nExec=chromium\n", flag),
              "Exec=chromium\n[Desktop Entry\nExec=chromium\n");
}

} // namespace
} // namespace vesperline::platform
