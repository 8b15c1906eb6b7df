// A dialog's frame: a title and a close button only, and room for the whole title.
#include "Model/DialogFrame.h"
#include "Support/ViewPictures.h"
#include "UI/AppLock/PasswordDialog.h"

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace vesperline {
namespace {

// A warning box is built with Cancel as its only button, and the frame is applied before it is
// shown.
std::unique_ptr<QMessageBox> question(const QString& title, const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, title, text, QMessageBox::Cancel);
    DialogFrame::apply(*box);
    return box;
}

TEST(DialogFrameTest, AQuestionIsAsWideAsItsTitleNeedsEvenWhenItsTextIsShort) {
    // The title and the text are the same, so the text cannot widen the box; any width beyond the
    // text comes from the title.
    const std::unique_ptr<QMessageBox> box = question("Delete this moment?", "Delete this moment?");
    EXPECT_TRUE(box->windowFlags().testFlags(DialogFrame::flags));
    EXPECT_FALSE(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    box->show();
    QApplication::processEvents();
    const int before = box->width();
    EXPECT_GE(before, DialogFrame::titleWidth(*box));

    // A longer title asks for more, a shorter one for less, however the box was shown.
    box->setWindowTitle("Delete this moment and every moment of the same window?");
    // Hiding and showing it again makes the box size itself for the new, longer title.
    box->hide();
    box->show();
    QApplication::processEvents();
    EXPECT_GT(box->width(), before);
    EXPECT_GE(box->width(), DialogFrame::titleWidth(*box));
    // The pictures are made from a fresh box supplied by the factory.
    EXPECT_TRUE(testsupport::savePictures(
        "dialog-delete-moment", [] { return question("Delete this moment?", "Delete this moment?"); }));
}

TEST(DialogFrameTest, ThePasswordPromptHasTheSameFrame) {
    PasswordDialog dialog("user");
    // The dialog is asked with empty callbacks, since this test only checks the frame; the flags
    // and size are read after events are processed.
    dialog.ask(
        "open your screen memory", [](platform::SecretBuffer) {}, [] {});
    QApplication::processEvents();
    EXPECT_TRUE(dialog.windowFlags().testFlags(DialogFrame::flags));
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_GE(dialog.width(), DialogFrame::titleWidth(dialog));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "one size: nothing to maximise";
}

} // namespace
} // namespace vesperline
