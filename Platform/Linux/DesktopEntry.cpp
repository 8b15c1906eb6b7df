#include "Platform/Linux/DesktopEntry.h"

#include "Platform/Linux/SmallFile.h"
#include "Support/Whitespace.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

namespace vesperline::platform::DesktopEntry {

namespace {

std::optional<std::string> nonEmpty(std::string text) {
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

// Far more than any real desktop file holds.
constexpr std::size_t maximumEntryBytes = 1024 * 1024;

// Characters that make an Exec argument need quotes.
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";

// The localised keys of Name that suit a locale "lang_COUNTRY.ENCODING@MODIFIER", best first; the
// encoding plays no part.
std::vector<std::string> localisedNameKeys(std::string_view locale) {
    std::string_view modifier;
    if (const std::size_t at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at);
        locale = locale.substr(0, at);
    }
    locale = locale.substr(0, locale.find('.'));
    const std::string_view language = locale.substr(0, locale.find('_'));
    if (language.empty()) {
        return {};
    }
    std::vector<std::string> keys;
    const auto add = [&](std::string_view base, std::string_view suffix) {
        const std::string key = "Name[" + std::string(base) + std::string(suffix) + "]";
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
        }
    };
    if (!modifier.empty()) {
        add(locale, modifier);
    }
    add(locale, "");
    if (!modifier.empty()) {
        add(language, modifier);
    }
    add(language, "");
    return keys;
}

// Whether a ';'-separated list value holds the item.
bool listHolds(std::string_view list, std::string_view item) {
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (ostrel::Whitespace::trimmed(list.substr(start, end - start)) == item) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// "firefox" from "/usr/bin/firefox".
std::string fileName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// One argument of an Exec value: its text (quotes removed, the characters escaped inside them taken
// as they are) and where it ends in the value.
struct ExecArgument {
    std::string text;
    std::size_t end = 0;
};

// The arguments of an Exec value, split at unquoted blanks.
std::vector<ExecArgument> execArguments(std::string_view exec) {
    std::vector<ExecArgument> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = true;
            inArgument = true;
        } else if (c == ' ' || c == '\t') {
            if (inArgument) {
                arguments.push_back({std::move(current), i});
                current.clear();
                inArgument = false;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) {
        arguments.push_back({std::move(current), exec.size()});
    }
    return arguments;
}

// The argument that names the program an Exec value starts: the first, or the first past an "env"
// with its NAME=VALUE settings and options; `arguments.end()` when there is none.
std::vector<ExecArgument>::const_iterator programArgument(const std::vector<ExecArgument>& arguments) {
    auto argument = arguments.begin();
    if (argument != arguments.end() && fileName(argument->text) == "env") {
        ++argument;
        while (argument != arguments.end() &&
               (argument->text.find('=') != std::string::npos || argument->text.starts_with('-'))) {
            ++argument;
        }
    }
    return argument;
}

// One line of a desktop file, blanks at its ends left out: a group header ("[Desktop Entry]"), a
// key with its value as stored, or anything else (a blank line, a comment).
struct Line {
    enum class Kind { other, group, keyValue };
    Kind kind = Kind::other;
    std::string_view group; // the header's name, without the brackets
    std::string_view key;
    std::string_view value;
};

Line parseLine(std::string_view line) {
    const std::string_view text = ostrel::Whitespace::trimmed(line);
    if (text.empty() || text.front() == '#') {
        return {};
    }
    if (text.front() == '[') {
        return text.back() == ']' ? Line{Line::Kind::group, text.substr(1, text.size() - 2), {}, {}} : Line{};
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return {};
    }
    return {Line::Kind::keyValue,
            {},
            ostrel::Whitespace::trimmed(text.substr(0, equals)),
            ostrel::Whitespace::trimmed(text.substr(equals + 1))};
}

constexpr std::string_view mainGroup = "Desktop Entry";
constexpr std::string_view actionGroupPrefix = "Desktop Action ";

} // namespace

std::optional<std::string> execProgram(std::string_view exec) {
    const std::vector<ExecArgument> arguments = execArguments(exec);
    const auto program = programArgument(arguments);
    if (program == arguments.end()) {
        return std::nullopt;
    }
    return nonEmpty(fileName(program->text));
}

std::string execAddingArgument(std::string_view exec, std::string_view argument) {
    const std::vector<ExecArgument> arguments = execArguments(exec);
    const auto program = programArgument(arguments);
    const bool present = std::any_of(program, arguments.end(),
                                     [&](const ExecArgument& other) { return other.text == argument; });
    if (program == arguments.end() || present) {
        return std::string(exec);
    }
    return std::string(exec.substr(0, program->end)) + ' ' + execArgument(argument) +
           std::string(exec.substr(program->end));
}

std::optional<std::string> execProgramPath(std::string_view exec) {
    const std::vector<ExecArgument> arguments = execArguments(exec);
    const auto program = programArgument(arguments);
    if (program == arguments.end() || program->text.empty()) {
        return std::nullopt;
    }
    return program->text;
}

std::string execRemovingArgument(std::string_view exec, std::string_view argument) {
    const std::vector<ExecArgument> arguments = execArguments(exec);
    const auto program = programArgument(arguments);
    if (program == arguments.end()) {
        return std::string(exec);
    }
    const auto first = static_cast<std::size_t>(program - arguments.begin()) + 1;
    std::string result(exec);
    // From the last, so that the places of those before stay right; each from where the argument
    // before it ends, which takes the blanks between them.
    for (std::size_t i = arguments.size(); i-- > first;) {
        if (arguments[i].text == argument) {
            const std::size_t from = arguments[i - 1].end;
            result.erase(from, arguments[i].end - from);
        }
    }
    return result;
}

namespace {

// Calls `visit` with each line of `fileText` (without its line break), where it starts and ends, and
// the name of the group it stands in (empty before the first); stops when `visit` returns false.
template <typename Visit> void eachLine(std::string_view fileText, Visit visit) {
    std::string_view group;
    std::size_t start = 0;
    while (start < fileText.size()) {
        const std::size_t newline = fileText.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? fileText.size() : newline;
        const Line parsed = parseLine(fileText.substr(start, end - start));
        if (parsed.kind == Line::Kind::group) {
            group = parsed.group;
        }
        if (!visit(parsed, start, end, group)) {
            return;
        }
        start = end + 1;
    }
}

// A desktop file's text with each Exec of its main entry and of its actions passed through `change`;
// every other line, and what stands around each changed value, as written.
std::string changingExecs(std::string_view fileText,
                          const std::function<std::string(const std::string&)>& change) {
    std::string result;
    eachLine(fileText, [&](const Line& parsed, std::size_t start, std::size_t end, std::string_view group) {
        const std::string_view line = fileText.substr(start, end - start);
        const bool launchGroup = group == mainGroup || group.starts_with(actionGroupPrefix);
        if (launchGroup && parsed.kind == Line::Kind::keyValue && parsed.key == "Exec") {
            const std::string exec = unescapedValue(parsed.value);
            const std::string changed = change(exec);
            if (changed != exec) {
                // Everything around the value as written; the value stored anew.
                const auto valueStart = static_cast<std::size_t>(parsed.value.data() - line.data());
                result += std::string(line.substr(0, valueStart)) + escapedValue(changed) +
                          std::string(line.substr(valueStart + parsed.value.size()));
            } else {
                result += line;
            }
        } else {
            result += line;
        }
        if (end < fileText.size()) {
            result += '\n';
        }
        return true;
    });
    return result;
}

} // namespace

std::string addingExecArgument(std::string_view fileText, std::string_view argument) {
    return changingExecs(fileText,
                         [argument](const std::string& exec) { return execAddingArgument(exec, argument); });
}

std::string removingExecArgument(std::string_view fileText, std::string_view argument) {
    return changingExecs(
        fileText, [argument](const std::string& exec) { return execRemovingArgument(exec, argument); });
}

std::optional<std::string> mainValue(std::string_view fileText, std::string_view key) {
    std::optional<std::string> value;
    eachLine(fileText, [&](const Line& line, std::size_t, std::size_t, std::string_view group) {
        if (group == mainGroup && line.kind == Line::Kind::keyValue && line.key == key) {
            value = unescapedValue(line.value);
            return false;
        }
        return true;
    });
    return value;
}

std::string removingMainKey(std::string_view fileText, std::string_view key) {
    std::string result;
    std::size_t kept = 0;
    eachLine(fileText, [&](const Line& line, std::size_t start, std::size_t end, std::string_view group) {
        if (group == mainGroup && line.kind == Line::Kind::keyValue && line.key == key) {
            result += fileText.substr(kept, start - kept);
            kept = std::min(end + 1, fileText.size());
        }
        return true;
    });
    return result + std::string(fileText.substr(kept));
}

std::string addingMainKey(std::string_view fileText, std::string_view key, std::string_view value) {
    std::optional<std::size_t> after;
    eachLine(fileText, [&](const Line& line, std::size_t, std::size_t end, std::string_view) {
        if (line.kind == Line::Kind::group && line.group == mainGroup) {
            after = end;
            return false;
        }
        return true;
    });
    if (!after) {
        return std::string(fileText);
    }
    std::string result(fileText.substr(0, *after));
    result += '\n' + std::string(key) + '=' + escapedValue(value);
    result += fileText.substr(*after);
    return result;
}

std::string messagesLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value) {
            const std::string_view locale(value);
            return locale == "C" || locale == "POSIX" ? std::string() : std::string(locale);
        }
    }
    return {};
}

Entry read(const std::filesystem::path& file, std::string_view locale) {
    Entry entry;
    const std::vector<std::string> localisedKeys = localisedNameKeys(locale);
    // The rank of the localised name kept so far; the plain one ranks below them all.
    std::size_t nameRank = localisedKeys.size() + 1;
    // Desktop files are small; a FIFO, a huge file or anything but a regular file reads as no entry.
    std::istringstream stream(SmallFile::read(file, maximumEntryBytes).bytes);
    bool inMainGroup = false;
    for (std::string line; std::getline(stream, line);) {
        const Line parsed = parseLine(line);
        if (parsed.kind == Line::Kind::group) {
            if (inMainGroup) {
                break;
            }
            inMainGroup = parsed.group == mainGroup;
            continue;
        }
        if (!inMainGroup || parsed.kind != Line::Kind::keyValue) {
            continue;
        }
        const std::string_view key = parsed.key;
        std::string value = unescapedValue(parsed.value);
        if (key == "Type") {
            entry.application = value == "Application";
        } else if (key == "Hidden") {
            entry.hidden = value == "true";
        } else if (key == "NoDisplay") {
            entry.noDisplay = value == "true";
        } else if (key == "X-GNOME-Autostart-enabled") {
            entry.autostartDisabled = value == "false";
        } else if (key == "Name" || key.starts_with("Name[")) {
            const auto localised = std::find(localisedKeys.begin(), localisedKeys.end(), key);
            if (key != "Name" && localised == localisedKeys.end()) {
                continue; // another language's
            }
            // The plain name ranks after every localised one.
            const std::size_t rank = static_cast<std::size_t>(localised - localisedKeys.begin());
            if (rank < nameRank && !value.empty()) {
                entry.name = std::move(value);
                nameRank = rank;
            }
        } else if (key == "Icon") {
            entry.icon = nonEmpty(std::move(value));
        } else if (key == "StartupWMClass") {
            entry.windowClass = nonEmpty(std::move(value));
        } else if (key == "Exec") {
            entry.executable = execProgram(value);
        } else if (key == "Categories") {
            entry.webBrowser = entry.webBrowser || listHolds(value, "WebBrowser");
        } else if (key == "MimeType") {
            entry.webBrowser = entry.webBrowser || listHolds(value, "x-scheme-handler/http");
        }
    }
    return entry;
}

std::string unescapedValue(std::string_view value) {
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        default:
            result += value[i];
            break;
        }
    }
    return result;
}

std::string escapedValue(std::string_view text) {
    std::string result;
    for (const char c : text) {
        switch (c) {
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\r':
            result += "\\r";
            break;
        default:
            result += c;
            break;
        }
    }
    return result;
}

std::string execArgument(std::string_view argument) {
    const bool quoted = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
    std::string result = quoted ? "\"" : "";
    for (const char c : argument) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            result += '\\';
        }
        result += c;
        if (c == '%') {
            result += '%';
        }
    }
    if (quoted) {
        result += '"';
    }
    return result;
}

} // namespace vesperline::platform::DesktopEntry
