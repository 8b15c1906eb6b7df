/*
 * Tests the password dialog as AppLock uses it: unlock(reason) returns a QFuture<bool> and asks
 * the factory given to the lock for a PasswordDialog. Controls are found by object name, and the
 * fixture keeps the dialog in a QPointer that turns null once the dialog is deleted. A fake
 * password check accepts one password, records what it was given and how often, and can be made to
 * fail outright. Tests cover texts, wrong and right passwords, Escape, a failed check, a second
 * request while one is asking, and an open popup.
 */
#include "UI/AppLock/PasswordDialog.h"

#include "Platform/Fake/FakePasswordCheck.h"
#include "Support/ManualClock.h"
#include "Support/ViewPictures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vesperline {
namespace {

class PasswordDialogTest : public ::testing::Test {
  protected:
    PasswordDialogTest()
        : lock(clock, check, [this] {
              auto made = std::make_unique<PasswordDialog>(account);
              dialog = made.get();
              return made;
          }) {
        QGuiApplication::setApplicationDisplayName("Vesperline");
    }

    // Returns null if no child has that object name.
    template <typename Child> Child* child(const char* name) { return dialog->findChild<Child*>(name); }

    void typeAndReturn(const QString& text) {
        QLineEdit* field = child<QLineEdit>("passwordField");
        // Types key by key and then presses Return, the way a user submits.
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    QString account = "alice";
    testsupport::ManualClock clock{1'750'000'000};
    platform::FakePasswordCheck check{"correct horse"};
    // QPointer so the tests can see when the dialog has been deleted.
    QPointer<PasswordDialog> dialog;
    // Declared last, so clock, check, account and dialog are all built before the lock's
    // constructor uses them.
    AppLock lock;
};

TEST_F(PasswordDialogTest, AsksWithTheReasonRefusesAWrongPasswordAndOpensWithTheRightOne) {
    QFuture<bool> answer = lock.unlock("open your screen memory");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(child<QLabel>("questionLabel")->text(), "Vesperline is trying to open your screen memory.");
    EXPECT_EQ(child<QLabel>("instructionLabel")->text(), "Enter the password for “alice” to allow this.");
    EXPECT_EQ(child<QPushButton>("cancelButton")->text(), "Cancel");
    EXPECT_EQ(child<QLineEdit>("passwordField")->echoMode(), QLineEdit::Password);
    // Text is set only for the pictures, then cleared so it is not submitted.
    child<QLineEdit>("passwordField")->setText("secret");
    EXPECT_TRUE(testsupport::savePictures(*dialog, "password-dialog-asking"));
    child<QLineEdit>("passwordField")->clear();

    typeAndReturn("wrong horse");
    // The field is emptied as soon as its text is handed to the check, before any answer comes
    // back.
    EXPECT_TRUE(child<QLineEdit>("passwordField")->text().isEmpty()) << "emptied as soon as it was handed on";
    ASSERT_TRUE(QTest::qWaitFor([&] { return child<QLabel>("messageLabel")->isVisible(); }));
    EXPECT_EQ(child<QLabel>("messageLabel")->text(), "The password is not correct. Try again.");
    EXPECT_TRUE(child<QLineEdit>("passwordField")->isEnabled());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(check.lastGiven(), "wrong horse");
    EXPECT_TRUE(testsupport::savePictures(*dialog, "password-dialog-wrong-password"));

    typeAndReturn("correct horse");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }));
    EXPECT_TRUE(answer.result());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); })) << "the dialog goes once answered";
}

TEST_F(PasswordDialogTest, AnotherRequestWhileItAsksNamesItsReasonAndAnOpenPopupGivesWayToIt) {
    QWidget popover(nullptr, Qt::Popup);
    popover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
    ASSERT_EQ(QApplication::activePopupWidget(), &popover);
    // Showing the dialog closes the popup, which would otherwise keep the keyboard.
    QFuture<bool> open = lock.unlock("open your screen memory");
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(popover.isVisible()) << "the popover held the keyboard";

    // The second request reuses the dialog and replaces its reason. One correct password then
    // answers both futures.
    QFuture<bool> remove = lock.unlock("delete from your screen memory");
    EXPECT_EQ(child<QLabel>("questionLabel")->text(),
              "Vesperline is trying to delete from your screen memory.");
    typeAndReturn("correct horse");
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.isFinished() && remove.isFinished(); }));
    EXPECT_TRUE(remove.result());
}

TEST_F(PasswordDialogTest, AnAccountWhoseNameIsNotKnownIsAskedForAsYourPassword) {
    account.clear();
    QFuture<bool> answer = lock.unlock("open your screen memory");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(child<QLabel>("instructionLabel")->text(), "Enter your password to allow this.");
}

TEST_F(PasswordDialogTest, EscapeCancels) {
    QFuture<bool> answer = lock.unlock("open your screen memory");
    ASSERT_TRUE(dialog && QTest::qWaitForWindowExposed(dialog));
    QTest::keyClick(child<QLineEdit>("passwordField"), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }));
    EXPECT_FALSE(answer.result());
    // Escape answers false without asking the check.
    EXPECT_EQ(check.checks, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
}

TEST_F(PasswordDialogTest, ACheckThatCouldNotBeDoneIsNotCalledAWrongPassword) {
    // A check that fails, rather than refuses, shows its own message and leaves the request open
    // for another try.
    check.setFailure("Password check failed: System error");
    QFuture<bool> answer = lock.unlock("open your screen memory");
    ASSERT_TRUE(dialog && QTest::qWaitForWindowExposed(dialog));
    typeAndReturn("correct horse");
    ASSERT_TRUE(QTest::qWaitFor([&] { return child<QLabel>("messageLabel")->isVisible(); }));
    EXPECT_EQ(child<QLabel>("messageLabel")->text(), "Your password could not be checked. Try again.");
    EXPECT_FALSE(answer.isFinished());
}

} // namespace
} // namespace vesperline
