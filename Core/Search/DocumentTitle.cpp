#include "Search/DocumentTitle.h"

#include "Support/Whitespace.h"

#include <array>

namespace ostrel::DocumentTitle {

namespace {

constexpr std::array<std::string_view, 3> unsavedMarks = {"*", "\u25CF", "\u2022"};

// `text` without one mark at its start (`atStart`) or its end, and the white space beside it.
std::string_view withoutMark(std::string_view text, bool atStart) {
    for (const std::string_view mark : unsavedMarks) {
        if (atStart && text.starts_with(mark)) {
            return Whitespace::trimmed(text.substr(mark.size()));
        }
        if (!atStart && text.ends_with(mark)) {
            return Whitespace::trimmed(text.substr(0, text.size() - mark.size()));
        }
    }
    return text;
}

} // namespace

std::string withoutUnsavedMark(std::string_view title) {
    const std::string_view trimmed = Whitespace::trimmed(title);
    const std::string_view name = withoutMark(withoutMark(trimmed, true), false);
    return std::string(name.empty() ? title : name);
}

std::optional<std::string> withoutUnsavedMark(const std::optional<std::string>& title) {
    if (!title) {
        return std::nullopt;
    }
    return withoutUnsavedMark(std::string_view(*title));
}

} // namespace ostrel::DocumentTitle
