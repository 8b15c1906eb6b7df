/*
 * Tests the calendar arithmetic and labels of DayNavigation, then the DayNavigator widget with a
 * ManualClock fixed at June 11, 10:00 in Berlin. The pure cases step by calendar days over month
 * ends and clock changes, and check that no step lands after today. The widget tests cover the
 * arrow buttons and their Ctrl+[ and Ctrl+] shortcuts, the Today button, and the date field with
 * its problem text and its restore on Escape or loss of focus. They also check that setDay never
 * emits dayChosen. The last test saves pictures of four states.
 */
#include "UI/Shared/DayNavigator.h"
#include "Support/ManualClock.h"
#include "Support/ViewPictures.h"
#include "UI/Settings/SymbolText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vesperline;

namespace {

// Local times in Berlin (a change to summer time on 2025-03-30, back on 2025-10-26) and Santiago
// (where summer time begins at midnight, so 2024-09-08 begins at 01:00).
constexpr ostrel::Time berlinMarch1At1405 = 1740834300;
// Constants whose names carry no time of day are the instants those days begin, and they are what
// shifted, startOfDay and dayChosen are expected to give.
constexpr ostrel::Time berlinFebruary28 = 1740697200;
constexpr ostrel::Time berlinJanuary31 = 1738278000;
constexpr ostrel::Time berlinFebruary1 = 1738364400;
constexpr ostrel::Time berlinMarch29 = 1743202800;
constexpr ostrel::Time berlinMarch30 = 1743289200;
// berlinMarch31 minus berlinMarch30 is 82,800 seconds, which is 23 hours: the short day that the
// summer time cases step over.
constexpr ostrel::Time berlinMarch31 = 1743372000;
constexpr ostrel::Time berlinOctober26 = 1761429600;
// berlinOctober27 minus berlinOctober26 is 90,000 seconds, the 25-hour day.
constexpr ostrel::Time berlinOctober27 = 1761519600;
// santiagoSeptember9 minus this is 82,800 seconds, because the day that begins at 01:00 lasts only
// 23 hours.
constexpr ostrel::Time santiagoSeptember8At0100 = 1725768000;
constexpr ostrel::Time santiagoSeptember9 = 1725850800;
constexpr ostrel::Time berlinJune8 = 1749333600;
constexpr ostrel::Time berlinJune10 = 1749506400;
constexpr ostrel::Time berlinJune10At0900 = 1749538800;
constexpr ostrel::Time berlinJune10At1530 = 1749562200;
constexpr ostrel::Time berlinJune11 = 1749592800;
constexpr ostrel::Time berlinJune11At1000 = 1749628800;

// A single function-local static Format is built on the first call and shared by every test; Case
// holds it by const reference, so it has to outlive the cases.
const Format& berlin() {
    static const Format format("en_US", "Europe/Berlin");
    return format;
}

} // namespace

// The yesterday cases show that the time of day counts in the check against now. 15:30 plus one
// day is 15:30 today, which is later than 10:00, so the step is refused. 09:00 plus one day is
// 09:00 today, so that step lands on the start of today.
TEST(DayNavigatorTest, StepsAreCalendarDaysAndNeverReachTheFuture) {
    const Format santiago("en_US", "America/Santiago");
    struct Case {
        const char* name;
        const Format& format;
        ostrel::Time day;
        int days;
        ostrel::Time now;
        std::optional<ostrel::Time> expected;
    };
    // In the winter time case, now is berlinOctober27 + 3600, one hour into that day, so October
    // 27 counts as today.
    const Case cases[] = {
        {"back over a month's start, from a time of day", berlin(), berlinMarch1At1405, -1,
         berlinJune11At1000, berlinFebruary28},
        {"forward over a month's end", berlin(), berlinJanuary31, 1, berlinJune11At1000, berlinFebruary1},
        {"back over the change to summer time (a 23-hour day)", berlin(), berlinMarch31, -1,
         berlinJune11At1000, berlinMarch30},
        {"back again from that short day", berlin(), berlinMarch30, -1, berlinJune11At1000, berlinMarch29},
        {"forward over the change to summer time", berlin(), berlinMarch30, 1, berlinJune11At1000,
         berlinMarch31},
        {"back over the change to winter time (a 25-hour day)", berlin(), berlinOctober27, -1,
         berlinOctober27 + 3600, berlinOctober26},
        {"back onto a day that begins at 01:00", santiago, santiagoSeptember9, -1, santiagoSeptember9 + 3600,
         santiagoSeptember8At0100},
        {"forward from yesterday 15:30 at 10:00 is refused", berlin(), berlinJune10At1530, 1,
         berlinJune11At1000, std::nullopt},
        {"forward from yesterday 09:00 at 10:00 lands on today", berlin(), berlinJune10At0900, 1,
         berlinJune11At1000, berlinJune11},
        {"forward from today is refused", berlin(), berlinJune11, 1, berlinJune11At1000, std::nullopt},
        {"back without a lower limit", berlin(), berlinJune11, -400, berlinJune11At1000, 1715032800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh DayNavigation is built for each case; the result is compared as an optional, so
        // a refused step must give nullopt rather than the unchanged day.
        EXPECT_EQ(DayNavigation(c.format).shifted(c.day, c.days, c.now), c.expected);
    }
}

TEST(DayNavigatorTest, TheLabelSaysTodayYesterdayOrHowLongAgo) {
    const DayNavigation calendar(berlin());
    // Labels count calendar days, not elapsed hours: 15:30 yesterday is only 18.5 hours before now
    // and still reads "Yesterday".
    EXPECT_EQ(calendar.relativeLabel(berlinJune11, berlinJune11At1000).toStdString(), "Today");
    EXPECT_EQ(calendar.relativeLabel(berlinJune10At1530, berlinJune11At1000).toStdString(), "Yesterday");
    EXPECT_EQ(calendar.relativeLabel(berlinJune8, berlinJune11At1000).toStdString(), "3 days ago");
    // The start of a day in the zone, also where a clock change skips midnight.
    EXPECT_EQ(calendar.startOfDay(berlinJune10At1530), berlinJune10);
    // santiagoSeptember8At0100 + 7200 is 03:00 that day; the start must be the 01:00 instant,
    // because that day has no midnight.
    EXPECT_EQ(DayNavigation(Format("en_US", "America/Santiago")).startOfDay(santiagoSeptember8At0100 + 7200),
              santiagoSeptember8At0100);
}

TEST(DayNavigatorTest, OnTodayOnlyTheWayBackIsOpen) {
    testsupport::ManualClock clock(berlinJune11At1000);
    DayNavigator navigator(clock, berlin());
    navigator.show();
    // Keyboard shortcuts only reach an active window, so the test stops if activation never comes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator));
    QSignalSpy chosen(&navigator, &DayNavigator::dayChosen);
    auto* next = navigator.findChild<QToolButton*>("nextDay");
    auto* today = navigator.findChild<QToolButton*>("todayButton");

    EXPECT_EQ(navigator.day(), berlinJune11);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(today->isVisible());
    EXPECT_EQ(navigator.findChild<QLabel*>("dayRelative")->text().toStdString(), "Today");
    EXPECT_EQ(navigator.findChild<QLabel*>("dayTitle")->text().toStdString(), "Wednesday, June 11");
    // On today the next button is disabled, so Ctrl+] must do nothing; the 250 ms wait gives a
    // delayed click time to arrive before the check that none did.
    QTest::keyClick(&navigator, Qt::Key_BracketRight, Qt::ControlModifier);
    QTest::qWait(250);
    EXPECT_EQ(chosen.count(), 0);

    // A button's shortcut presses it visibly: the click follows a moment later.
    QTest::keyClick(&navigator, Qt::Key_BracketLeft, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() == 1; }));
    EXPECT_EQ(chosen.at(0).at(0).toDouble(), berlinJune10);
    EXPECT_EQ(navigator.findChild<QLabel*>("dayRelative")->text().toStdString(), "Yesterday");
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(today->isVisible());

    // The arrows, the field and the button after the title stay where they are whatever the day.
    auto* field = navigator.findChild<QLineEdit*>("dayField");
    auto* title = navigator.findChild<QLabel*>("dayTitle");
    // Positions are taken on June 10 and compared after the switch to March 30, whose title,
    // "Sunday, March 30", has a different width.
    const int nextAt = next->x();
    const int fieldAt = field->x();
    navigator.setDay(berlinMarch30);
    QApplication::processEvents();
    EXPECT_EQ(next->x(), nextAt);
    EXPECT_EQ(field->x(), fieldAt);
    // The title is measured against the widest title the test expects, so a change of day can't
    // push the later widgets along.
    EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance("Wednesday, September 25"))
        << "room for the widest day";
    // Going back to June 10 lets the click below land on today; setDay emits nothing, so the spy
    // still holds one signal.
    navigator.setDay(berlinJune10);

    QTest::mouseClick(next, Qt::LeftButton);
    // A mouse click emits at once, unlike the shortcut, so the count can be checked with no wait.
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toDouble(), berlinJune11);
}

TEST(DayNavigatorTest, TodayStoresTheStartOfTheDayAndADayHandedInIsNotAnnouncedBack) {
    testsupport::ManualClock clock(berlinJune11At1000);
    DayNavigator navigator(clock, berlin());
    // A day with a time of day is shown in the field as its date only.
    navigator.setDay(berlinJune10At1530); // a screen's day with a time of day
    navigator.show();
    QSignalSpy chosen(&navigator, &DayNavigator::dayChosen);
    auto* field = navigator.findChild<QLineEdit*>("dayField");
    EXPECT_EQ(field->text().toStdString(), "6/10/2025");

    QTest::mouseClick(navigator.findChild<QToolButton*>("todayButton"), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    // Today announces the start of the day, not the clock's 10:00.
    EXPECT_EQ(chosen.at(0).at(0).toDouble(), berlinJune11);
    EXPECT_EQ(field->text().toStdString(), "6/11/2025");

    navigator.setDay(berlinMarch30);
    EXPECT_EQ(field->text().toStdString(), "3/30/2025");
    EXPECT_EQ(navigator.findChild<QLabel*>("dayTitle")->text().toStdString(), "Sunday, March 30");
    // setDay updated both the field and the title, yet the count stays at one: a day handed in is
    // not echoed back.
    EXPECT_EQ(chosen.count(), 1);
}

// Shows the navigator on June 10 and focuses its date field with its text selected; null when the
// window never became active.
QLineEdit* fieldToTypeInto(DayNavigator& navigator) {
    navigator.setDay(berlinJune10);
    navigator.show();
    if (!QTest::qWaitForWindowActive(&navigator)) {
        return nullptr;
    }
    auto* field = navigator.findChild<QLineEdit*>("dayField");
    field->setFocus();
    // selectAll makes typed keys replace the shown date rather than add to it.
    field->selectAll();
    return field;
}

TEST(DayNavigatorTest, ATypedDateGoesToItsDayOnReturnAndAnyOtherTextKeepsTheDayShown) {
    testsupport::ManualClock clock(berlinJune11At1000);
    struct Case {
        const char* typed;
        std::optional<ostrel::Time> chosen; // none: the day shown stays
        const char* fieldAfter;             // what the field holds after Return
        const char* problem;                // the word under the field, if any
    };
    // "6/8" and "12/25" have no year. 12/25/2025 is still to come on June 11, 2025, so the second
    // one resolves to 2024. "2/30/2025" has no such day. "6/12/2025" is tomorrow.
    const Case cases[] = {
        {"6/8/2025", berlinJune8, "6/8/2025", nullptr},
        {" 06/08/25 ", berlinJune8, "6/8/2025", nullptr},
        {"6/8", berlinJune8, "6/8/2025", nullptr},
        {"Jun 8, 2025", berlinJune8, "6/8/2025", nullptr},
        {"3/30/2025", berlinMarch30, "3/30/2025", nullptr}, // a day that began at 23 hours
        {"2025-06-11", berlinJune11, "6/11/2025", nullptr},
        {"12/25", 1735081200, "12/25/2024", nullptr},      // no year: the last Christmas that has come
        {"6/10/2025", std::nullopt, "6/10/2025", nullptr}, // the day shown itself: nothing announced
        {"2/30/2025", std::nullopt, "2/30/2025", "Not a date. Type one like 6/10/2025."},
        {"6//2025", std::nullopt, "6//2025", "Not a date. Type one like 6/10/2025."},
        {"last week", std::nullopt, "last week", "Not a date. Type one like 6/10/2025."},
        {"6/12/2025", std::nullopt, "6/12/2025", "Jun 12, 2025 is still to come."},
        {"1/1/2030", std::nullopt, "1/1/2030", "Jan 1, 2030 is still to come."},
        {"", std::nullopt, "6/10/2025", nullptr},
        {"   ", std::nullopt, "6/10/2025", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh navigator for each case keeps field text, problem label and signal count from
        // carrying over; only the clock is shared.
        DayNavigator navigator(clock, berlin());
        QSignalSpy chosen(&navigator, &DayNavigator::dayChosen);
        QLineEdit* field = fieldToTypeInto(navigator);
        ASSERT_TRUE(field);
        auto* problem = navigator.findChild<SymbolText*>("dayFieldProblem");
        // An empty string can't be sent as key clicks, so Delete clears the selected date instead,
        // leaving the field empty.
        if (*c.typed) {
            QTest::keyClicks(field, c.typed);
        } else {
            QTest::keyClick(field, Qt::Key_Delete);
        }
        QTest::keyClick(field, Qt::Key_Return);

        // ASSERT ends the case on a wrong count, since the checks after it rely on the signal
        // count.
        ASSERT_EQ(chosen.count(), c.chosen ? 1 : 0);
        // When nothing is chosen, the day stays the June 10 set by fieldToTypeInto.
        EXPECT_EQ(navigator.day(), c.chosen.value_or(berlinJune10));
        EXPECT_EQ(field->text().toStdString(), c.fieldAfter);
        EXPECT_EQ(problem->isVisible(), c.problem != nullptr);
        if (c.problem) {
            EXPECT_EQ(problem->label()->text().toStdString(), c.problem);
            EXPECT_EQ(navigator.findChild<QLabel*>("dayTitle")->text().toStdString(), "Tuesday, June 10");
            // Typing mends it; Escape puts the day shown back.
            QTest::keyClick(field, Qt::Key_Backspace);
            EXPECT_FALSE(problem->isVisible());
            QTest::keyClick(field, Qt::Key_Escape);
            EXPECT_EQ(field->text().toStdString(), "6/10/2025");
            EXPECT_EQ(chosen.count(), 0);
        }
    }
}

TEST(DayNavigatorTest, LeavingTheFieldPutsTheDayShownBack) {
    testsupport::ManualClock clock(berlinJune11At1000);
    DayNavigator navigator(clock, berlin());
    QSignalSpy chosen(&navigator, &DayNavigator::dayChosen);
    QLineEdit* field = fieldToTypeInto(navigator);
    ASSERT_TRUE(field);
    QTest::keyClicks(field, "6/8/2025");
    // Moving focus to previousDay drops the unconfirmed "6/8/2025" without any Return.
    navigator.findChild<QToolButton*>("previousDay")->setFocus();
    EXPECT_EQ(field->text().toStdString(), "6/10/2025");
    EXPECT_EQ(chosen.count(), 0);
}

TEST(DayNavigatorTest, Pictures) {
    testsupport::ManualClock clock(berlinJune11At1000);
    EXPECT_TRUE(testsupport::savePictures("day-navigator-today", [&] {
        auto navigator = std::make_unique<DayNavigator>(clock, berlin());
        // Each picture is 640 wide at the navigator's preferred height.
        navigator->resize(640, navigator->sizeHint().height());
        return navigator;
    }));
    EXPECT_TRUE(testsupport::savePictures("day-navigator-past", [&] {
        auto navigator = std::make_unique<DayNavigator>(clock, berlin());
        navigator->setDay(berlinJune8);
        navigator->setTrailing(new QLabel("12 moments"));
        navigator->resize(640, navigator->sizeHint().height());
        return navigator;
    }));
    for (const auto& [name, typed] : {std::pair{"day-navigator-not-a-date", "last week"},
                                      std::pair{"day-navigator-still-to-come", "6/12/2025"}}) {
        // The init-capture copies typed into the lambda, so each factory holds its own string
        // pointer.
        EXPECT_TRUE(testsupport::savePictures(name, [&, typed = typed] {
            auto navigator = std::make_unique<DayNavigator>(clock, berlin());
            navigator->setDay(berlinJune8);
            auto* field = navigator->findChild<QLineEdit*>("dayField");
            field->setText(QString::fromUtf8(typed));
            // Emitting returnPressed hands the text to the navigator with no key events and no
            // focus.
            emit field->returnPressed();
            navigator->resize(640, navigator->sizeHint().height());
            return navigator;
        }));
    }
}
