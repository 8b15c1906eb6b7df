// The database alert's texts, and the message box that asks them.
#include "Model/DatabaseAlertBox.h"
#include "Support/ViewPictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace vesperline {
namespace {

// With damaged set, the title, text and buttons are fixed whatever the message is, whether empty
// or an SQLite error. An undamaged error shows its message as the text and offers Try Again. Quit
// is the second button in every case.
TEST(DatabaseAlertTest, DamageOffersANewMemoryAnyOtherErrorShowsItselfAndOffersToTryAgain) {
    const QString damage = "The memory database is damaged. Vesperline can set it aside and start a new, "
                           "empty memory. The damaged file stays in the data folder.";
    struct Case {
        bool damaged;
        QString message;
        DatabaseAlert::Texts texts;
    };
    for (const Case& c : std::vector<Case>{
             {true,
              "",
              {"Vesperline could not open its database", damage, "Start a New Memory", "Quit Vesperline"}},
             {true,
              "SQLite error 26: file is not a database",
              {"Vesperline could not open its database", damage, "Start a New Memory", "Quit Vesperline"}},
             {false,
              "Permission denied: /data/ostrel.sqlite",
              {"Vesperline could not open its database", "Permission denied: /data/ostrel.sqlite",
               "Try Again", "Quit Vesperline"}},
         }) {
        // The message is streamed with the check, so a failure names the case that broke.
        EXPECT_EQ(DatabaseAlert::texts(c.damaged, c.message), c.texts) << c.message.toStdString();
    }
}

// A dialog's frame: a title and a close button, no minimise or maximise button, in front of everything.
void expectQuestionFrame(const QWidget& box) {
    // Every flag is read from one copy, and then the required hints are checked one by one.
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "without it the window manager adds its own buttons";
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
}

// Presents the alert and, once it is up, checks it and clicks the button with `choice` as its text.
bool answerAlert(bool damaged, const QString& message, const QString& choice, QStringList& seen) {
    // present blocks in the box's modal loop, so a zero-delay timer is what runs this code once
    // the box is up and is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        // seen collects the text, the informative text, the default button and every button's
        // text, so callers can check them with contains.
        seen << box->text() << box->informativeText();
        // The "default: " prefix keeps the default button apart from the same text in the list of
        // buttons.
        seen << "default: " + (box->defaultButton() ? box->defaultButton()->text() : QString());
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        expectQuestionFrame(*box);
        testsupport::savePictures(*box, damaged ? "database-alert-damaged" : "database-alert-error");
        for (QAbstractButton* button : box->buttons()) {
            seen << button->text();
            // Clicking ends present's loop, but the loop goes on so that every button's text is
            // still recorded.
            if (button->text() == choice) {
                button->click();
            }
        }
    });
    return DatabaseAlertBox().present(damaged, message);
}

// Only the first button, Start a New Memory or Try Again, returns true. For damage, Quit is the
// default, so pressing Return only quits.
TEST(DatabaseAlertTest, TheBoxAnswersTrueForItsFirstButtonOnly) {
    QStringList seen;
    EXPECT_TRUE(answerAlert(true, "", "Start a New Memory", seen));
    EXPECT_TRUE(seen.contains("Vesperline could not open its database"));
    EXPECT_TRUE(seen.contains("Quit Vesperline"));
    EXPECT_TRUE(seen.contains("default: Quit Vesperline")) << "Return never sets the memory aside";
    seen.clear();
    EXPECT_FALSE(answerAlert(true, "", "Quit Vesperline", seen));
    seen.clear();
    // What the launch says of a folder in place of the database (DatabaseOpenFailure).
    const QString folder = "“/home/ada/.local/share/Ostrel/ostrel.sqlite” is a folder where Vesperline "
                           "needs a file of its database. Move the folder away, then try again.";
    // Without damage the message is shown as it is, and the first button, Try Again, is both the
    // default and a true answer.
    EXPECT_TRUE(answerAlert(false, folder, "Try Again", seen));
    EXPECT_TRUE(seen.contains(folder));
    EXPECT_TRUE(seen.contains("default: Try Again"));
}

// Remade segments and queued rewrites are not losses, so they give the same text as no losses at
// all. Other kinds are listed in a fixed order, in the singular for 1, as in "1 moment".
TEST(DatabaseAlertTest, TheNoticeOfARebuildNamesWhatWasLostOfEachKind) {
    ostrel::RebuildLosses losses;
    losses.remadeSegments = 40;
    losses.pendingRewrites = 3;
    EXPECT_EQ(DatabaseAlert::rebuiltTexts(losses), DatabaseAlert::rebuiltTexts({}))
        << "rows made again and rewrites queued again lose nothing";
    EXPECT_TRUE(DatabaseAlert::rebuiltTexts({}).text.contains("nothing was lost"));

    losses.moments = 1;
    losses.texts = 2;
    losses.pictures = 13;
    losses.activitySpans = 49;
    losses.dayStatistics = 1;
    losses.summaries = 2;
    EXPECT_EQ(
        DatabaseAlert::rebuiltTexts(losses).text,
        "Part of the memory database was damaged. Vesperline rebuilt it, with a new search index, from "
        "everything it could still read. Lost for good: 1 moment, the text of 2 moments, the pictures of 13 "
        "moments, 49 stretches of activity, the statistics of 1 day, 2 day summaries. The damaged file "
        "stays in the data folder.");
    // The losses are reset so that a single kind is shown alone, with its singular form and the
    // closing period.
    losses = {};
    losses.activitySpans = 1;
    EXPECT_TRUE(DatabaseAlert::rebuiltTexts(losses).text.contains("Lost for good: 1 stretch of activity."));
}

TEST(DatabaseAlertTest, TheNoticeOfARebuildHasOneButton) {
    QStringList seen;
    // An information box with exactly one button is checked, and clicking that button is what
    // makes presentRebuilt return true.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        expectQuestionFrame(*box);
        seen << box->text() << box->informativeText();
        testsupport::savePictures(*box, "database-rebuilt");
        ASSERT_EQ(box->buttons().size(), 1);
        seen << box->buttons().front()->text();
        box->buttons().front()->click();
    });
    EXPECT_TRUE(DatabaseAlertBox().presentRebuilt({})) << "read";
    const DatabaseAlert::Texts texts = DatabaseAlert::rebuiltTexts({});
    // The order of seen gives the title, then the text, then the one button.
    EXPECT_EQ(seen, (QStringList{texts.title, texts.text, texts.firstButton}));
    EXPECT_EQ(texts.title, "Vesperline repaired its database");
}

// The application quits while the notice is open, which ends the notice's loop with no button
// pressed: it was not read, so it stays due. (Ended here as a quit ends it, without quitting the
// tests' own application.)
TEST(DatabaseAlertTest, ANoticeTheApplicationQuitsUnderIsNotRead) {
    // done(0) ends the modal loop with no button clicked, as a quit would, so presentRebuilt
    // returns false.
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->done(0);
        }
    });
    EXPECT_FALSE(DatabaseAlertBox().presentRebuilt({}));
}

} // namespace
} // namespace vesperline
