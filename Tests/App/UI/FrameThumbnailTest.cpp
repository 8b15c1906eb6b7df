/*
 * Tests the FrameThumbnail widget built on FrameThumbnailController. It checks the fillRect
 * geometry that scales a picture to cover the tile and centres the overflow, and a round trip
 * through FrameImageLoader on a fake video file. It also checks that pictures are asked for only
 * while the widget can actually be seen, not minimised or hidden, and that the spinner shows only
 * while loading. The last test saves a row of tiles in each content state; fixedSource builds
 * sources that answer at once or never.
 */
#include "UI/Shared/FrameThumbnail.h"
#include "Platform/Fake/FakeVideoFiles.h"
#include "Store/FrameImageLoader.h"
#include "Support/ManualClock.h"
#include "Support/TemporaryDirectory.h"
#include "Support/ViewPictures.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesperline;
using Content = FrameThumbnailController::Content;

namespace {

constexpr ostrel::Time now = 1'750'000'000;

// Every moment is 600 s old, so none is retried; withSegment false leaves the path and the index
// unset.
ostrel::FrameSummary moment(std::int64_t id, ostrel::ImageState state, bool withSegment) {
    ostrel::FrameSummary frame;
    frame.id = id;
    frame.timestamp = now - 600;
    frame.imageState = state;
    if (withSegment) {
        frame.segmentPath = "segments/2025-06-15/1-" + std::to_string(id) + ".mp4";
        frame.segmentIndex = 0;
    }
    return frame;
}

// A picture whose edges are easy to see, so a picture cropped by the tile shows as such.
QImage sample(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(60, 110, 190));
    gradient.setColorAt(1, QColor(230, 160, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 6));
    // The inset of 3 equals half of the 6-pixel pen, so the border's outer edge lies on the image
    // edge and any crop cuts into it.
    painter.drawRect(image.rect().adjusted(3, 3, -3, -3));
    painter.drawLine(0, 0, width, height);
    return image;
}

// Answers at once with the picture it was built with, or never.
FrameThumbnailController::ImageSource fixedSource(std::optional<QImage> picture, bool answers = true) {
    // picture and answers are captured by copy, so each call hands out the same picture.
    return [picture, answers](const std::string&, std::int64_t, std::int64_t) {
        if (!answers) {
            // Kept for the whole program, so the answer stays pending.
            static std::vector<std::unique_ptr<QPromise<std::optional<QImage>>>> pending;
            pending.push_back(std::make_unique<QPromise<std::optional<QImage>>>());
            pending.back()->start();
            return pending.back()->future();
        }
        // The future is already finished, yet the controller still takes it through its
        // continuation.
        return QtFuture::makeReadyFuture(picture);
    };
}

} // namespace

TEST(FrameThumbnailTest, PicturesFillTheTileAndAreCroppedNeverLetterboxed) {
    struct Case {
        const char* name;
        QSizeF picture;
        QRectF tile;
        QRectF expected;
    };
    // In the wide case the scale is max(92/200, 58/50) = 1.16, giving 232×58 with x = (92−232)/2 =
    // −70. In the portrait case the scale is max(92/50, 58/100) = 1.84, giving 92×184 with y =
    // −63. A smaller picture scales up; an empty one gets the tile itself.
    const Case cases[] = {
        {"wide", {200, 50}, {0, 0, 92, 58}, {-70, 0, 232, 58}},
        {"portrait", {50, 100}, {0, 0, 92, 58}, {0, -63, 92, 184}},
        {"same shape", {184, 116}, {10, 10, 92, 58}, {10, 10, 92, 58}},
        {"smaller than the tile", {46, 29}, {0, 0, 92, 58}, {0, 0, 92, 58}},
        {"empty picture", {0, 0}, {0, 0, 92, 58}, {0, 0, 92, 58}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QRectF placed = FrameThumbnail::fillRect(testCase.picture, testCase.tile);
        // The coordinates come from scaling by a ratio, so they are compared within 1e-9 rather
        // than exactly.
        EXPECT_NEAR(placed.x(), testCase.expected.x(), 1e-9);
        EXPECT_NEAR(placed.y(), testCase.expected.y(), 1e-9);
        EXPECT_NEAR(placed.width(), testCase.expected.width(), 1e-9);
        EXPECT_NEAR(placed.height(), testCase.expected.height(), 1e-9);
    }
}

TEST(FrameThumbnailTest, ShowsAStoredPictureThroughTheLoader) {
    testsupport::TemporaryDirectory framesFolder;
    platform::FakeVideoFiles files;
    FrameImageLoader loader(files, framesFolder.path());
    const ostrel::FrameSummary stored = moment(1, ostrel::ImageState::segment, true);
    // The segment is written where the frame's segmentPath points under the frames folder, so the
    // loader finds it.
    const auto file = framesFolder.path() / *stored.segmentPath;
    std::filesystem::create_directories(file.parent_path());
    auto writer = files.createWriter(file, {});
    const ostrel::BGRAImage pixels(1280, 800);
    writer->appendFrame(pixels.view(), 0);
    writer->finish();

    testsupport::ManualClock clock(now);
    FrameThumbnail thumbnail(loader, 6, clock);
    thumbnail.resize(92, 58);
    thumbnail.setFrame(stored);
    thumbnail.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbnail.controller().content() == Content::image; }, 5000));
    // Thumbnail size: the longest side at most 520 pixels.
    EXPECT_EQ(thumbnail.controller().image()->size(), QSize(520, 325));
    EXPECT_FALSE(thumbnail.findChild<QWidget*>("thumbnailSpinner")->isVisible());

    // No file was written for moment 2, so the loader fails and the tile becomes unreadable.
    thumbnail.setFrame(moment(2, ostrel::ImageState::segment, true)); // no such file
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbnail.controller().failed(); }, 5000));
    EXPECT_EQ(thumbnail.controller().content(), Content::unreadable);
}

TEST(FrameThumbnailTest, AsksForItsPictureOnlyWhileItCanBeSeen) {
    testsupport::ManualClock clock(now);
    std::vector<std::int64_t> asked;
    const FrameThumbnailController::ImageSource source = [&](const std::string&, std::int64_t,
                                                             std::int64_t frameID) {
        asked.push_back(frameID);
        return QtFuture::makeReadyFuture(std::optional(sample(92, 58)));
    };
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* first = new FrameThumbnail(source, 6, clock);
    row->addWidget(first);
    first->setFrame(moment(1, ostrel::ImageState::segment, true));
    window.show();
    // Showing the window asks for frame 1 at once.
    EXPECT_EQ(asked, std::vector<std::int64_t>{1});

    // Minimised, the window's widgets stay visible to Qt; nobody sees them, and they ask for nothing,
    // not even one shown only now.
    window.showMinimized();
    ASSERT_TRUE(first->isVisible());
    first->setFrame(moment(2, ostrel::ImageState::segment, true));
    auto* second = new FrameThumbnail(source, 6, clock);
    second->setFrame(moment(3, ostrel::ImageState::segment, true));
    row->addWidget(second);
    second->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, std::vector<std::int64_t>{1});

    window.showNormal();
    // Restoring asks at once for both the changed first tile and the new second one, in that
    // order.
    EXPECT_EQ(asked, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->controller().content() == Content::image; }));

    // Hidden itself, the same.
    second->hide();
    // While hidden, a new frame asks nothing; showing asks for frame 4.
    second->setFrame(moment(4, ostrel::ImageState::segment, true));
    EXPECT_EQ(asked.size(), 3u);
    second->show();
    EXPECT_EQ(asked.back(), 4);
}

TEST(FrameThumbnailTest, TheSpinnerShowsOnlyWhileLoading) {
    testsupport::ManualClock clock(now);
    // A source that never answers keeps the tile loading, so the spinner stays.
    FrameThumbnail thumbnail(fixedSource(std::nullopt, false), 6, clock);
    thumbnail.resize(92, 58);
    thumbnail.setFrame(moment(1, ostrel::ImageState::segment, true));
    thumbnail.show();
    auto* spinner = thumbnail.findChild<QWidget*>("thumbnailSpinner");
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(spinner->geometry().center(), thumbnail.rect().center());
    // A text-only moment has nothing to load, so the spinner hides at once.
    thumbnail.setFrame(moment(2, ostrel::ImageState::none, false));
    EXPECT_FALSE(spinner->isVisible());
}

TEST(FrameThumbnailTest, Pictures) {
    testsupport::ManualClock clock(now);
    EXPECT_TRUE(testsupport::savePictures("frame-thumbnails", [&clock] {
        auto window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        const auto add = [&](FrameThumbnailController::ImageSource source,
                             const ostrel::FrameSummary& frame) {
            auto* thumbnail = new FrameThumbnail(std::move(source), 6, clock);
            thumbnail->setFixedSize(92, 58);
            thumbnail->setFrame(frame);
            layout->addWidget(thumbnail);
        };
        // The row covers a near-tile-shaped picture, a wide one, a tall one, a pending one, a
        // text-only moment, an empty answer and a dropped moment without a segment.
        add(fixedSource(sample(520, 325)), moment(1, ostrel::ImageState::segment, true));
        add(fixedSource(sample(520, 120)), moment(2, ostrel::ImageState::segment, true));
        add(fixedSource(sample(200, 520)), moment(3, ostrel::ImageState::segment, true));
        add(fixedSource(std::nullopt, false), moment(4, ostrel::ImageState::segment, true));
        add(fixedSource(std::nullopt), moment(5, ostrel::ImageState::none, false));
        add(fixedSource(std::nullopt), moment(6, ostrel::ImageState::segment, true));
        add(fixedSource(std::nullopt), moment(7, ostrel::ImageState::dropped, false));
        return window;
    }));
}
