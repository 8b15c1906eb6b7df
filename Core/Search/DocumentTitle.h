#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::DocumentTitle {

// A window title without the mark an editor sets on a document with unsaved changes: a "*", "●" or
// "•" before the name ("*notes.txt", "● notes.txt") or after it ("notes.txt *"), with the space
// beside it. The document is the same with or without the mark, so search results tell documents
// apart by this. A title that is nothing but a mark stays as it is.
std::string withoutUnsavedMark(std::string_view title);
std::optional<std::string> withoutUnsavedMark(const std::optional<std::string>& title);

} // namespace ostrel::DocumentTitle
