#pragma once

#include <string>
#include <vector>

namespace ostrel::TitleMentions {

// Whether text read from the screen (`lines`, as accessibility or recognition gives them) names one of
// `titles`, the titles of windows that are not recorded: a list of windows drawn by another program (a
// launcher, a menu, a task manager) shows them there. A title counts whole, and as the page or document
// it names without the program's name after its last " - " or " — " ("Notes — Mozilla Firefox Private
// Browsing" also as "Notes"). Letter case, the kind of dash and runs of white space do not matter, and a
// title may run on from one line to the next. A title of fewer than four characters, or one made only of
// a browser's name and the words of its empty page ("New Tab", "Private Browsing"), says nothing of the
// window and does not count.
bool mentionsAny(const std::vector<std::string>& lines, const std::vector<std::string>& titles);

} // namespace ostrel::TitleMentions
