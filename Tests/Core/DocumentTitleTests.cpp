#include "Search/DocumentTitle.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(DocumentTitleTest, AnEditorsUnsavedMarkIsLeftOutOfTheDocumentsName) {
    struct Case {
        const char* title;
        const char* document;
    };
    const Case cases[] = {
        {"notes.txt", "notes.txt"},
        {"*notes.txt", "notes.txt"},
        {"* notes.txt", "notes.txt"},
        {"notes.txt *", "notes.txt"},
        {"notes.txt*", "notes.txt"},
        {"\u25CF notes.txt", "notes.txt"},
        {"notes.txt \u25CF", "notes.txt"},
        {"\u2022 notes.txt - Editor", "notes.txt - Editor"},
        {"*notes.txt - Mousepad", "notes.txt - Mousepad"},
        // A mark inside the name is part of it, and only one mark goes from each end.
        {"a*b.txt", "a*b.txt"},
        {"**bold**", "*bold*"},
        {"*", "*"},
        {" * ", " * "},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DocumentTitle::withoutUnsavedMark(std::string_view(c.title)), c.document) << c.title;
    }
    EXPECT_EQ(DocumentTitle::withoutUnsavedMark(std::optional<std::string>()), std::nullopt);
}

} // namespace
} // namespace ostrel
