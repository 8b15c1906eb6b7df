/*
 * Tests for MomentImage, the widget that loads a moment's picture through a source callback and
 * shows either the picture, a spinner while loading or retrying, or a notice saying why there is
 * none. The fixture's `source()` records every (frame ID, size) it is asked for in `requests` and
 * returns an already finished future. That future holds a picture only for IDs in `stored`, so a
 * test sets `stored` before or during loading to choose between success and failure. Each test
 * calls `setMoment`, then waits on the view's controller image or on the notice text, and finally
 * checks how many requests were made.
 */
#include "UI/Search/MomentImage.h"
#include "SearchFixture.h"
#include "Support/ViewPictures.h"

#include <QHBoxLayout>
#include <QLabel>

#include <set>

using namespace vesperline;
using Size = FrameImageLoader::Size;

namespace {

class MomentImageTest : public SearchFixture {
  protected:
    // Pictures for the moments in `stored`, at the size asked for; none for the others.
    MomentPicture::Source source() {
        // The first two arguments are ignored; only the frame ID and size matter here. Every call
        // is logged before the answer is built, so failed loads and retries are counted too.
        return [this](const std::string&, std::int64_t, std::int64_t frameID, Size size) {
            requests.emplace_back(frameID, size);
            std::optional<QImage> picture;
            if (stored.count(frameID)) {
                picture =
                    screenPicture(frameID, size == Size::thumbnail ? QSize(520, 325) : QSize(1280, 800));
            }
            return QtFuture::makeReadyFuture(picture);
        };
    }
    // The short default retry delay keeps retries of young moments fast. The last case of the
    // notice test passes 300 ms instead, to leave time to change `stored` between tries.
    std::unique_ptr<MomentImage> image(std::chrono::milliseconds retryDelay = std::chrono::milliseconds(5)) {
        auto view = std::make_unique<MomentImage>(source(), clock, retryDelay);
        view->resize(480, 320);
        return view;
    }
    static ostrel::FrameSummary moment(std::int64_t id, double age, ostrel::ImageState state,
                                       bool withSegment) {
        ostrel::FrameSummary frame;
        frame.id = id;
        // `age` is in seconds before the fixture's `now`. For example, an age of 5 gives a
        // five-second-old moment, which the notice test expects to be tried three times before its
        // notice appears.
        frame.timestamp = now - age;
        frame.imageState = state;
        // Without a segment, `segmentPath` and `segmentIndex` keep their defaults. With one, the
        // index simply reuses the ID.
        if (withSegment) {
            frame.segmentPath = "segments/2025-06-15/1-1.mp4";
            frame.segmentIndex = id;
        }
        return frame;
    }
    // Returns an empty string while the notice widget is hidden, so tests can wait for any notice
    // by waiting for non-empty text.
    static QString notice(MomentImage& view) {
        auto* notice = view.findChild<QWidget*>("momentImageNotice");
        return notice->isVisible() ? view.findChild<QLabel*>("momentImageNoticeText")->text() : QString();
    }

    std::set<std::int64_t> stored;
    std::vector<std::pair<std::int64_t, Size>> requests;
};

} // namespace

TEST_F(MomentImageTest, ShowsThePictureAtTheSizeAskedForAndLoadsAgainForAnotherSize) {
    stored = {1};
    auto view = image();
    view->setMoment(moment(1, 600, ostrel::ImageState::segment, true), Size::preview);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->controller().image().has_value(); }));
    EXPECT_EQ(notice(*view), QString());
    EXPECT_FALSE(view->findChild<QWidget*>("momentImageSpinner")->isVisible());

    // Asking for the same frame again at another size must issue a fresh request instead of
    // reusing the preview picture.
    view->setMoment(moment(1, 600, ostrel::ImageState::segment, true), Size::full);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->controller().image().has_value(); }));
    // Exactly two requests, in order: one per size.
    EXPECT_EQ(requests, (std::vector<std::pair<std::int64_t, Size>>{{1, Size::preview}, {1, Size::full}}));
    EXPECT_EQ(view->controller().image()->width(), 1280);
}

TEST_F(MomentImageTest, SaysWhyThereIsNoPicture) {
    struct Case {
        const char* name;
        ostrel::FrameSummary frame;
        const char* notice;
        std::size_t requests;
    };
    // Each case starts with cleared `requests` and a fresh view. The `none` and `dropped` states
    // give their notice without asking the source at all. A stored-less segment moment gives its
    // notice after one request, or after three if it is only five seconds old.
    for (const Case& c : std::vector<Case>{
             {"text only: at once, asking nothing", moment(2, 600, ostrel::ImageState::none, false),
              "Text only — no image was saved", 0},
             {"no segment: at once", moment(3, 600, ostrel::ImageState::dropped, false),
              "Image no longer kept", 0},
             {"its file damaged or missing: after one request",
              moment(4, 600, ostrel::ImageState::segment, true), "Image damaged or missing", 1},
             {"five seconds old: three requests first", moment(5, 5, ostrel::ImageState::segment, true),
              "Image damaged or missing", 3},
         }) {
        requests.clear();
        auto view = image();
        view->setMoment(c.frame, Size::preview);
        view->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notice(*view).isEmpty(); })) << c.name;
        EXPECT_EQ(notice(*view).toStdString(), c.notice) << c.name;
        EXPECT_EQ(requests.size(), c.requests) << c.name;
        EXPECT_FALSE(view->findChild<QWidget*>("momentImageSpinner")->isVisible()) << c.name;
    }

    // A young moment whose segment becomes readable meanwhile shows its picture after all.
    requests.clear();
    // The 300 ms delay keeps the view waiting between tries long enough to see the spinner and add
    // frame 6 to `stored` before the retry.
    auto view = image(std::chrono::milliseconds(300));
    view->setMoment(moment(6, 5, ostrel::ImageState::segment, true), Size::preview);
    view->show();
    // After the first failed request the spinner is still showing, because a retry is pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 1; }));
    EXPECT_TRUE(view->findChild<QWidget*>("momentImageSpinner")->isVisible());
    stored = {6};
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->controller().image().has_value(); }));
    // Two requests: the failed one and the retry that found the picture.
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(MomentImageTest, Pictures) {
    // Only frame 1 has a picture. Frame 2 is text only, and frame 3 has a segment but no stored
    // picture, so it ends on the damaged-or-missing notice.
    stored = {1};
    EXPECT_TRUE(testsupport::savePictures("search-moment-image", [this] {
        auto window = std::make_unique<QWidget>();
        auto* row = new QHBoxLayout(window.get());
        for (const ostrel::FrameSummary& frame : {moment(1, 600, ostrel::ImageState::segment, true),
                                                  moment(2, 600, ostrel::ImageState::none, false),
                                                  moment(3, 600, ostrel::ImageState::segment, true)}) {
            auto* view = new MomentImage(source(), clock, std::chrono::milliseconds(5));
            view->setFixedSize(320, 220);
            view->setMoment(frame, Size::preview);
            row->addWidget(view);
        }
        window->show();
        // 30 ms covers the ready futures and the 5 ms retries before the window is captured.
        QTest::qWait(30);
        return window;
    }));
}
