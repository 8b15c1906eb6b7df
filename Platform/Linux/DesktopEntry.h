#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesperline::platform::DesktopEntry {

// The keys of a desktop file's [Desktop Entry] group that the application reads; of the localised
// keys only Name's.
struct Entry {
    bool application = false; // Type=Application
    bool hidden = false;      // Hidden=true: the entry counts as deleted
    bool noDisplay = false;   // NoDisplay=true: installed, but left out of menus
    // X-GNOME-Autostart-enabled=false: an autostart entry switched off without deleting it.
    bool autostartDisabled = false;
    // In the language asked for when the file has it, else as written.
    std::optional<std::string> name;
    std::optional<std::string> icon;
    std::optional<std::string> windowClass;
    // The file name of the program Exec starts ("firefox" for "/usr/bin/firefox %u"), past an "env"
    // with its settings; absent when Exec names none.
    std::optional<std::string> executable;
    // A web browser by what it says of itself: WebBrowser among its Categories, or it opens http
    // addresses (x-scheme-handler/http among its MimeType).
    bool webBrowser = false;
};

// The user's language for messages as the environment names it (LC_ALL, else LC_MESSAGES, else
// LANG), such as "de_DE.UTF-8"; empty when none is set, or for "C" and "POSIX".
std::string messagesLocale();

// Reads the file; a missing or unreadable file, or one that is no regular file of at most 1 MiB,
// reads as an empty entry (no application). The name is
// the one for `locale` (as `messagesLocale` gives it) by the desktop-entry rules: "Name[de_DE@euro]",
// "Name[de_DE]", "Name[de@euro]", "Name[de]", then "Name".
Entry read(const std::filesystem::path& file, std::string_view locale = {});

// A string value as stored: the escapes \s, \n, \t, \r and \\ turned back into their characters.
std::string unescapedValue(std::string_view value);
// A string value ready to store: backslashes, line breaks, tabs and carriage returns escaped.
std::string escapedValue(std::string_view text);

// One argument of an Exec line, before the line is stored as a value: quoted when it holds a
// character that would split or expand it, with '"', '`', '$' and '\' escaped inside the quotes;
// '%' doubled so it is no field code. Pass the whole line through `escapedValue` afterwards.
std::string execArgument(std::string_view argument);

// The file name of the program an Exec value starts, as `Entry::executable` tells it: quotes removed,
// an "env" and the NAME=VALUE settings and options after it passed over.
std::optional<std::string> execProgram(std::string_view exec);

// An Exec value with `argument` put right after the program (past an "env" and its settings, as
// `execProgram` finds it), everything else as written, field codes included; unchanged when an
// argument after the program equals it already, or when no program is named.
std::string execAddingArgument(std::string_view exec, std::string_view argument);

// A desktop file's text with `argument` added as `execAddingArgument` does to the Exec of its main
// entry and of every [Desktop Action ...] group; every other line, and what stands around each
// changed value, as written.
std::string addingExecArgument(std::string_view fileText, std::string_view argument);

// The program an Exec value starts as written there (a path or a name, quotes removed), as
// `execProgram` finds it; absent when no program is named.
std::optional<std::string> execProgramPath(std::string_view exec);
// An Exec value with every argument after the program that equals `argument` taken out, with the
// blank before it; everything else as written.
std::string execRemovingArgument(std::string_view exec, std::string_view argument);
// A desktop file's text with `argument` taken out as `execRemovingArgument` does, from the Exec of its
// main entry and of every action.
std::string removingExecArgument(std::string_view fileText, std::string_view argument);

// The value of `key` in the main group ([Desktop Entry]), escapes undone; absent without one.
std::optional<std::string> mainValue(std::string_view fileText, std::string_view key);
// A desktop file's text with the line "key=value" put right after the main group's header; unchanged
// without that header.
std::string addingMainKey(std::string_view fileText, std::string_view key, std::string_view value);
// A desktop file's text without the lines of `key` in the main group, each with its line break.
std::string removingMainKey(std::string_view fileText, std::string_view key);

} // namespace vesperline::platform::DesktopEntry
