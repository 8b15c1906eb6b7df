#include "Rules/TitleMentions.h"

#include "Search/TextNormalizer.h"
#include "Support/Graphemes.h"
#include "Support/Whitespace.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string_view>

namespace ostrel::TitleMentions {
namespace {

constexpr std::size_t shortestTellingTitle = 4;

// What a title with a program's name after it is cut at, once dashes are one kind and spaces single.
constexpr std::string_view programSeparator = " - ";

// Browsers' names and the words of their empty pages, folded: a title of these alone names no page.
constexpr std::string_view emptyPageWords[] = {
    "new",
    "tab",
    "tabs",
    "window",
    "private",
    "browsing",
    "incognito",
    "inprivate",
    "blank",
    "about",
    "privatebrowsing",
    "newtab",
    "home",
    "start",
    "page",
    "mozilla",
    "firefox",
    "esr",
    "nightly",
    "chromium",
    "google",
    "chrome",
    "brave",
    "microsoft",
    "edge",
    "vivaldi",
    "opera",
    "librewolf",
    "tor",
    "browser",
    "falkon",
    "konqueror",
    "qutebrowser",
    "epiphany",
    "web",
    "midori",
    "luakit",
    "dillo",
};

// Folded, every dash a hyphen-minus and every run of white space one space, without space at the ends.
std::string comparable(std::string_view text) {
    const std::string folded = TextNormalizer::fold(text);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(folded.data());
    const auto length = static_cast<std::int32_t>(folded.size());
    std::string result;
    result.reserve(folded.size());
    for (std::int32_t offset = 0; offset < length;) {
        const std::int32_t start = offset;
        UChar32 scalar = 0;
        U8_NEXT(bytes, offset, length, scalar);
        if (scalar >= 0 && Whitespace::isWhitespace(static_cast<char32_t>(scalar))) {
            if (!result.empty() && result.back() != ' ') {
                result += ' ';
            }
        } else if (scalar >= 0 && u_charType(scalar) == U_DASH_PUNCTUATION) {
            result += '-';
        } else {
            result.append(folded, static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start));
        }
    }
    if (!result.empty() && result.back() == ' ') {
        result.pop_back();
    }
    return result;
}

bool tellsOfAWindow(const std::string& title) {
    if (Graphemes::count(title) < shortestTellingTitle) {
        return false;
    }
    const std::vector<std::string> words = TextNormalizer::words(title);
    return std::any_of(words.begin(), words.end(), [](const std::string& word) {
        return std::find(std::begin(emptyPageWords), std::end(emptyPageWords), word) ==
               std::end(emptyPageWords);
    });
}

// The forms of a title that text naming its window holds: the whole title, and the title without the
// program's name after it.
std::vector<std::string> tellingForms(std::string_view title) {
    const std::string whole = comparable(title);
    std::vector<std::string> forms{whole};
    if (const std::size_t cut = whole.rfind(programSeparator); cut != std::string::npos) {
        forms.push_back(whole.substr(0, cut));
    }
    std::erase_if(forms, [](const std::string& form) { return !tellsOfAWindow(form); });
    return forms;
}

} // namespace

bool mentionsAny(const std::vector<std::string>& lines, const std::vector<std::string>& titles) {
    std::string joined;
    for (const std::string& line : lines) {
        joined += line;
        joined += '\n';
    }
    const std::string text = comparable(joined);
    for (const std::string& title : titles) {
        for (const std::string& form : tellingForms(title)) {
            if (text.find(form) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

} // namespace ostrel::TitleMentions
