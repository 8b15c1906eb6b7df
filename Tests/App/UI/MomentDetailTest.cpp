/*
 * Tests the MomentDetail widget over the moment fixture's services, a set of installed
 * applications and a locale and time zone Format. Each test builds the view through view(), which
 * picks the moment and a fixed size, shows it, waits until its controller() no longer reports
 * loading, and then inspects child widgets by object name through part(). The checks cover the
 * header labels and buttons, the two kinds of notice, the text panel and the delete confirmation,
 * and Pictures saves screenshots of four states through testsupport::savePictures.
 */
#include "UI/Moment/MomentDetail.h"
#include "Model/DialogFrame.h"
#include "Platform/Fake/FakeInstalledApplications.h"
#include "Support/MomentFixture.h"
#include "Support/ViewPictures.h"
#include "UI/Shared/ElidedLabel.h"

#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vesperline;
using testsupport::Moment;

namespace {

constexpr ostrel::Time now = testsupport::MomentFixture::now;

// A desktop with a window of text, as a stored picture.
QImage screen() {
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(QColor(236, 239, 244));
    QPainter painter(&image);
    painter.fillRect(QRect(80, 60, 1120, 680), Qt::white);
    // Names a font family so the drawn text looks the same where it is installed; Qt falls back to
    // another family when it is not.
    QFont font("DejaVu Sans");
    font.setPixelSize(26);
    painter.setFont(font);
    painter.drawText(QPoint(120, 140), "Quarterly report draft");
    painter.drawText(QPoint(120, 190), "Revenue grew in every region this quarter.");
    return image;
}

class MomentDetailTest : public testing::Test {
  protected:
    // timelineButton false matches the timeline embedding; the moment is set and the size fixed at
    // 760×560 before the caller shows the view.
    std::unique_ptr<MomentDetail> view(std::int64_t id, bool timelineButton = true) {
        auto detail = std::make_unique<MomentDetail>(fixture_.services(), MomentCanvas::Analyze(),
                                                     applications_, format_);
        detail->setShowTimelineButton(timelineButton);
        detail->setMoment(id, FrameImageLoader::Size::full);
        detail->resize(760, 560);
        return detail;
    }

    // Stores a moment with every header field, a link, two text lines and a picture in a segment,
    // so every header part and button has something to show.
    std::int64_t report() {
        const std::int64_t id = fixture_.store(
            Moment(now - 600)
                .app("org.example.editor", "Editor")
                .title("Quarterly report — Editor")
                .project("Finance")
                .url("https://intranet.example.com/finance/reports/q3")
                .lines({"Quarterly report draft", "Revenue grew in every region this quarter."}),
            true);
        fixture_.pictures[id] = {screen()};
        return id;
    }

    testsupport::MomentFixture fixture_;
    platform::FakeInstalledApplications applications_;
    // Locale and time zone the time label is formatted with; the header test expects the exact
    // string these give.
    const Format format_{"en_US", "Europe/Istanbul"};
};

// Finds a child by object name at any depth, or nullptr when none has that name.
template <typename T> T* part(QWidget& view, const char* name) {
    return view.findChild<T*>(name);
}

} // namespace

TEST_F(MomentDetailTest, TheHeaderNamesTheMomentAndOffersItsActions) {
    auto detail = view(report());
    detail->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->controller().loading(); }));

    EXPECT_TRUE(part<QWidget>(*detail, "momentCanvas")->isVisible());
    EXPECT_FALSE(part<QWidget>(*detail, "momentNotice")->isVisible());
    EXPECT_EQ(part<ElidedLabel>(*detail, "momentTitle")->text().toStdString(), "Quarterly report — Editor");
    EXPECT_EQ(part<QLabel>(*detail, "momentApp")->text().toStdString(), "Editor");
    // The expected time has a narrow no-break space (U+202F) before PM, as the en_US time format
    // writes it.
    EXPECT_EQ(part<QLabel>(*detail, "momentTime")->text().toStdString(), "Jun 15, 2025 5:56:40\u202FPM");
    EXPECT_EQ(part<QLabel>(*detail, "momentProject")->text().toStdString(), "Finance");
    EXPECT_TRUE(part<QLabel>(*detail, "momentProject")->isVisible());
    for (const char* button :
         {"timelineButton", "textButton", "copyButton", "openLinkButton", "deleteButton"}) {
        EXPECT_TRUE(part<QToolButton>(*detail, button)->isVisible()) << button;
    }
    // The text panel stays hidden until textButton is clicked.
    EXPECT_FALSE(part<QWidget>(*detail, "momentText")->isVisible());

    QTest::mouseClick(part<QToolButton>(*detail, "textButton"), Qt::LeftButton);
    auto* text = part<QPlainTextEdit>(*detail, "momentText");
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->toPlainText().startsWith("Quarterly report draft"); }));
    EXPECT_TRUE(text->isVisible());
    // The opened panel takes the fixed textPanelHeight.
    EXPECT_EQ(text->height(), MomentDetail::textPanelHeight);

    // The timeline embeds the view without its "Timeline" button.
    auto inTimeline = view(report(), false);
    inTimeline->show();
    EXPECT_FALSE(part<QToolButton>(*inTimeline, "timelineButton")->isVisible());
}

TEST_F(MomentDetailTest, AMomentThatIsGoneShowsOnlyTheNotice) {
    // Id 424242 is never stored, so the view has no record: only the notice shows, with no header,
    // canvas or spinner.
    auto detail = view(424242);
    detail->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->controller().loading(); }));
    EXPECT_TRUE(part<QWidget>(*detail, "momentNotice")->isVisible());
    EXPECT_EQ(part<QLabel>(*detail, "momentNoticeText")->text().toStdString(),
              "The image of this moment is no longer kept. Its text is still searchable.");
    EXPECT_FALSE(part<QWidget>(*detail, "momentHeader")->isVisible());
    EXPECT_FALSE(part<QWidget>(*detail, "momentCanvas")->isVisible());
    EXPECT_FALSE(part<QWidget>(*detail, "momentSpinner")->isVisible());
}

// A picture its video file should hold but that cannot be read there is damaged or missing, not
// removed by retention.
TEST_F(MomentDetailTest, APictureThatCannotBeReadIsCalledDamagedOrMissing) {
    const std::int64_t id = fixture_.store(Moment(now - 600).app("org.example.editor", "Editor"), true);
    fixture_.pictures[id] = {std::nullopt};
    auto detail = view(id);
    detail->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->controller().loading(); }));
    EXPECT_TRUE(part<QWidget>(*detail, "momentNotice")->isVisible());
    EXPECT_EQ(part<QLabel>(*detail, "momentNoticeText")->text().toStdString(),
              "The image of this moment could not be read: its video file is damaged or missing. Its text "
              "is still searchable.");
    // The record was read, so the header stays next to the damaged-or-missing notice.
    EXPECT_TRUE(part<QWidget>(*detail, "momentHeader")->isVisible());
}

TEST_F(MomentDetailTest, DeletingAsksFirstAndThenTellsTheScreen) {
    const std::int64_t id = report();
    auto detail = view(id);
    int deletions = 0;
    detail->setOnDeleted([&] { ++deletions; });
    detail->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->controller().loading(); }));

    QTest::mouseClick(part<QToolButton>(*detail, "deleteButton"), Qt::LeftButton);
    auto* confirmation = part<QMessageBox>(*detail, "deleteConfirmation");
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text().toStdString(), "Delete this moment?");
    // A title and a close button, and room for the whole title in the frame.
    EXPECT_TRUE(confirmation->windowFlags().testFlags(DialogFrame::flags));
    EXPECT_FALSE(confirmation->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmation->isVisible(); }));
    // The dialog must be at least as wide as its title needs.
    EXPECT_GE(confirmation->width(), DialogFrame::titleWidth(*confirmation));
    EXPECT_TRUE(testsupport::savePictures(*confirmation, "moment-detail-delete-question"));
    EXPECT_TRUE(fixture_.deleted.empty());
    EXPECT_EQ(confirmation->defaultButton(), confirmation->button(QMessageBox::Cancel))
        << "Return never deletes";
    // Nothing was deleted before this click; the confirm button deletes the shown id and tells the
    // screen through onDeleted.
    QTest::mouseClick(part<QPushButton>(*confirmation, "confirmDeleteButton"), Qt::LeftButton);
    ASSERT_EQ(fixture_.deleted.size(), 1u);
    EXPECT_EQ(fixture_.deleted[0], std::vector<std::int64_t>{id});
    EXPECT_EQ(deletions, 1);
}

TEST_F(MomentDetailTest, Pictures) {
    const std::int64_t withPicture = report();
    const std::int64_t textOnly = fixture_.store(
        Moment(now - 900).app("org.example.terminal", "Terminal").title("build — zsh").lines({"make all"}));
    // A term box in fractions of the picture, drawn for the "report" term in each shot.
    fixture_.termBoxes = {{0.2, 0.81, 0.12, 0.04}};
    struct Shot {
        const char* name;
        std::int64_t id;
        bool openText;
    };
    for (const Shot& shot :
         {Shot{"moment-detail", withPicture, false}, Shot{"moment-detail-text", withPicture, true},
          Shot{"moment-detail-text-only", textOnly, false}, Shot{"moment-detail-missing", 987654, false}}) {
        // savePictures gets a function building a fresh view for each shot.
        EXPECT_TRUE(testsupport::savePictures(shot.name, [&] {
            auto detail = view(shot.id);
            detail->setTerms({"report"});
            detail->show();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !detail->controller().loading(); }));
            if (shot.openText) {
                QTest::mouseClick(part<QToolButton>(*detail, "textButton"), Qt::LeftButton);
                // Waits for the text so the screenshot shows the open panel filled.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !detail->controller().text().isEmpty(); }));
            }
            return detail;
        }));
    }
}
