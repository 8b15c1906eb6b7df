/*
 * Checks the status dot and the pulse ring it holds as a child named "pulseRing". In these tests
 * the ring runs only while the dot pulses, is shown, sits in the active window and its
 * WindowSurface is not covered. Whenever it stops its progress returns to zero, and a restart
 * begins a fresh pulse. Where a surface has been given a pixels object, the ring's frames are put
 * into the window directly instead of being painted by Qt; a refused put falls back to ordinary
 * painting. Frames fall due at the times PulseRing::frameTimes lists, spaced by an eased curve.
 */
#include "UI/Shared/StatusDot.h"
#include "Platform/Fake/FakeWindowPixels.h"
#include "Support/PaintCounter.h"
#include "Support/ViewPictures.h"
#include "UI/Shared/PulseRing.h"
#include "UI/Shared/WindowSurface.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace vesperline;

namespace {

// Finds the ring by object name; null if the dot has none.
PulseRing* ringOf(StatusDot& dot) {
    return dot.findChild<PulseRing*>("pulseRing");
}

// Shows a window as the one the user works in.
void showInUse(QWidget& window) {
    window.show();
    // Makes the window active as well as shown, since the ring runs only while its window is the
    // active one.
    QApplication::setActiveWindow(&window);
}

// A recording dot on a ground of its own, in a window whose surface may take pictures directly.
struct DotWindow {
    // The window fills its own background so the ring's square has a ground beneath it, which
    // painted() captures too.
    DotWindow() {
        window.setAutoFillBackground(true);
        dot = new StatusDot(Theme::green, true, &window);
        dot->move(20, 30);
        // Sized to its hint so the grown ring fits inside the dot.
        dot->resize(dot->sizeHint());
        window.resize(80, 80);
    }
    PulseRing& ring() { return *ringOf(*dot); }
    // The ring's square as the window shows it, painted by Qt.
    QImage painted() {
        // Grabs only the ring's rectangle, mapped into window coordinates, in the same format as
        // the pixels put directly, so the two images compare equal.
        return window.grab(QRect(ring().mapTo(&window, QPoint()), ring().size()))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QWidget window;
    StatusDot* dot;
};

} // namespace

TEST(PulseRingTest, APictureFallsDueEachTwelfthOfTheEasedWayFewerAsThePulseSlows) {
    // Twelve due times in milliseconds from the start of a cycle, starting at 0 and all inside one
    // cycle.
    const auto& due = PulseRing::frameTimes();
    ASSERT_EQ(due.size(), 12u);
    EXPECT_EQ(due.front(), 0);
    EXPECT_LT(due.back(), PulseRing::cycleMilliseconds);
    // An ease-out cubic Bezier; every due time is checked against this curve, so the ring must use
    // the same one.
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    const auto eased = [&](int ms) {
        return easeOut.valueForProgress(double(ms) / PulseRing::cycleMilliseconds);
    };
    for (std::size_t frame = 1; frame < due.size(); ++frame) {
        SCOPED_TRACE(frame);
        // Due the first millisecond the pulse has come frame/12 of its way.
        EXPECT_LT(eased(due[frame] - 1), double(frame) / 12);
        EXPECT_GE(eased(due[frame]), double(frame) / 12);
        if (frame >= 2) {
            // Gaps never shrink by more than a millisecond of rounding, since ease-out slows the
            // pulse toward its end.
            EXPECT_GE(due[frame] - due[frame - 1], due[frame - 1] - due[frame - 2] - 1) << "never more often";
        }
    }
    // By the check above the first gap is the shortest, so keeping it over 50 ms keeps every frame
    // rate under twenty a second.
    EXPECT_GT(due[1], 1000 / 20) << "at most twenty pictures a second";
}

TEST(PulseRingTest, TheRingRestsWhileItsWindowIsWhollyCovered) {
    DotWindow shown;
    showInUse(shown.window);
    PulseRing& ring = shown.ring();
    ASSERT_TRUE(ring.animating());
    WindowSurface& surface = WindowSurface::of(shown.window);
    // of hands back the same surface each time it is asked for one window.
    EXPECT_EQ(&WindowSurface::of(shown.window), &surface) << "one surface a window";

    surface.setCovered(true);
    EXPECT_FALSE(ring.animating());
    // Stopping returns progress to 0, the dot at rest.
    EXPECT_EQ(ring.progress(), 0);
    QElapsedTimer uncovered;
    uncovered.start();
    surface.setCovered(false);
    EXPECT_TRUE(ring.animating());
    // runningMilliseconds counts from the restart, so it cannot exceed the time since the cover
    // was lifted.
    EXPECT_LE(ring.runningMilliseconds(), uncovered.elapsed()) << "a fresh pulse, begun when uncovered";

    // Covered while hidden, shown again: it waits for the cover to go.
    shown.window.hide();
    surface.setCovered(true);
    // Showing and activating a covered window does not restart the ring; the cover still holds it.
    showInUse(shown.window);
    EXPECT_FALSE(ring.animating());
    surface.setCovered(false);
    EXPECT_TRUE(ring.animating());
}

TEST(PulseRingTest, TheRingRestsWhileAnotherWindowIsInUse) {
    DotWindow shown;
    showInUse(shown.window);
    PulseRing& ring = shown.ring();
    ASSERT_TRUE(ring.animating());

    QWidget other;
    showInUse(other);
    EXPECT_FALSE(ring.animating()) << "shown beside the window in use";
    EXPECT_EQ(ring.progress(), 0) << "the dot at rest";
    QElapsedTimer inUseAgain;
    inUseAgain.start();
    // Giving the activity back restarts the ring.
    QApplication::setActiveWindow(&shown.window);
    EXPECT_TRUE(ring.animating());
    EXPECT_LE(ring.runningMilliseconds(), inUseAgain.elapsed()) << "a fresh pulse, begun when in use again";
}

TEST(PulseRingTest, WhereTheWindowTakesPicturesTheRingIsPutThereWithoutARepaint) {
    platform::FakeWindowPixels pixels;
    for (const auto& [suffix, palette] : testsupport::appearances()) {
        SCOPED_TRACE(suffix);
        testsupport::ScopedPalette appearance(palette);
        DotWindow shown;
        // Only a surface given pixels puts frames directly; anything put before showing is
        // cleared.
        WindowSurface::of(shown.window).setPixels(&pixels);
        pixels.puts.clear();
        showInUse(shown.window);
        PulseRing& ring = shown.ring();
        // A frame is put as soon as the ring starts, before any timer fires.
        ASSERT_FALSE(pixels.puts.empty()) << "the first picture at once";
        // Once the window's first painting is done, the pictures go on without another.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
        QApplication::processEvents();
        // Counting starts after the window's own first paint, so any paint counted would come from
        // the pulse.
        testsupport::PaintCounter paints(ring);
        const std::size_t before = pixels.puts.size();
        // Three more puts prove the pulse goes on while no paint is counted.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pixels.puts.size() >= before + 3; }));
        EXPECT_EQ(paints.count(), 0) << "neither the ring nor what lies beneath it repainted";

        const platform::FakeWindowPixels::Put& first = pixels.puts.front();
        EXPECT_EQ(first.window, shown.window.winId());
        EXPECT_EQ(first.position, ring.mapTo(&shown.window, QPoint()));
        EXPECT_EQ(first.picture.format(), QImage::Format_RGB32);
        // At rest the ring shows its first picture: Qt paints it just as it was put.
        WindowSurface::of(shown.window).setCovered(true);
        EXPECT_EQ(first.picture, shown.painted()) << "the ring over the dot and the window's ground";
        EXPECT_NE(pixels.puts[1].picture, first.picture) << "the pulse moves on";
    }
}

TEST(PulseRingTest, APictureTheWindowRefusesIsPaintedByQt) {
    platform::FakeWindowPixels pixels;
    // With puts refused, Qt repaints the ring instead and the ring keeps animating.
    pixels.accepts = false;
    DotWindow shown;
    WindowSurface::of(shown.window).setPixels(&pixels);
    showInUse(shown.window);
    testsupport::PaintCounter paints(shown.ring());
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count() >= 2; }));
    EXPECT_TRUE(shown.ring().animating());
}

TEST(StatusDotTest, TheRingShowsAndRunsOnlyWhilePulsing) {
    // Not pulsing at construction: the ring is hidden and idle.
    StatusDot dot(Theme::green, false);
    showInUse(dot);
    PulseRing* ring = ringOf(dot);
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->isVisible());
    EXPECT_FALSE(ring->animating());

    dot.setPulsing(true);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_TRUE(ring->animating());
    dot.setPulsing(false);
    EXPECT_FALSE(ring->animating());
}

TEST(StatusDotTest, TheGrownRingFitsInsideTheWidget) {
    StatusDot dot(Theme::green, true);
    dot.resize(dot.sizeHint());
    showInUse(dot);
    // The dot is an 8 by 8 circle centred in the widget.
    EXPECT_EQ(dot.dotRect().size(), QSizeF(8, 8));
    EXPECT_EQ(dot.dotRect().center(), QRectF(dot.rect()).center());
    // The ring grows to diameter times grownScale; both the ring's geometry and the dot's rect
    // must hold that square, or its edge would be clipped.
    const double grown = StatusDot::diameter * PulseRing::grownScale;
    QRectF grownRing(0, 0, grown, grown);
    grownRing.moveCenter(QRectF(dot.rect()).center());
    EXPECT_TRUE(QRectF(ringOf(dot)->geometry()).contains(grownRing));
    EXPECT_TRUE(QRectF(dot.rect()).contains(grownRing));
}

TEST(StatusDotTest, ClicksPassThroughTheRing) {
    QWidget window;
    auto* dot = new StatusDot(Theme::green, true, &window);
    dot->resize(dot->sizeHint());
    window.show();
    const QPoint centre = dot->rect().center();
    // The child at the centre is not the ring, because the ring ignores mouse events and lets
    // clicks reach the dot.
    EXPECT_NE(dot->childAt(centre), ringOf(*dot));
    EXPECT_TRUE(ringOf(*dot)->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(StatusDotTest, LeavingAndReturningStartsOneFreshPulse) {
    StatusDot dot(Theme::green, true);
    showInUse(dot);
    PulseRing* ring = ringOf(dot);
    // Waits past 300 ms so that a restarted ring's shorter run time can be told apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ring->runningMilliseconds() > 300; }));
    const qint64 ranFor = ring->runningMilliseconds();
    dot.hide();
    EXPECT_FALSE(ring->animating());
    EXPECT_EQ(ring->progress(), 0);
    showInUse(dot);
    EXPECT_TRUE(ring->animating());
    // A fresh pulse has run for less time than the one stopped on hiding.
    EXPECT_LT(ring->runningMilliseconds(), ranFor);
}

TEST(StatusDotTest, AnAppearanceSwitchRecoloursWithoutRestarting) {
    testsupport::ScopedPalette light(testsupport::lightPalette());
    StatusDot dot(Theme::green, true);
    showInUse(dot);
    PulseRing* ring = ringOf(dot);
    QColor lightStroke = Theme::mint.ink.resolved(Theme::Appearance::light);
    // In light appearance the stroke is the mint ink at half alpha and the fill is the ink itself;
    // in dark both come from the pastel.
    lightStroke.setAlphaF(0.5f);
    EXPECT_EQ(ring->strokeColor(), lightStroke);
    EXPECT_EQ(dot.fillColor(), Theme::mint.ink.resolved(Theme::Appearance::light));

    ASSERT_TRUE(QTest::qWaitFor([&] { return ring->runningMilliseconds() > 150; }));
    const qint64 before = ring->runningMilliseconds();
    {
        testsupport::ScopedPalette dark(testsupport::darkPalette());
        QColor darkStroke = Theme::mint.pastel;
        darkStroke.setAlphaF(0.5f);
        EXPECT_EQ(ring->strokeColor(), darkStroke);
        EXPECT_EQ(dot.fillColor(), Theme::mint.pastel);
        // Running time did not go back, so the switch recoloured the ring without restarting it.
        EXPECT_GE(ring->runningMilliseconds(), before);
    }
}

TEST(StatusDotTest, Pictures) {
    for (const auto& [suffix, palette] : testsupport::appearances()) {
        testsupport::ScopedPalette appearance(palette);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* recording = new StatusDot(Theme::green, true);
        layout->addWidget(recording);
        layout->addWidget(new QLabel("Recording"));
        layout->addWidget(new StatusDot(Theme::orange, false));
        layout->addWidget(new QLabel("Paused"));
        layout->addWidget(new StatusDot(Theme::red, false));
        layout->addWidget(new QLabel("Error"));
        layout->addWidget(new StatusDot(Theme::gray, false));
        layout->addWidget(new QLabel("Stopped"));
        showInUse(window);
        // Half way through a pulse, where the ring shows best.
        PulseRing* ring = ringOf(*recording);
        // Waits up to 3 s for progress between 0.4 and 0.6.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ring->progress() > 0.4 && ring->progress() < 0.6; }, 3000));
        EXPECT_TRUE(testsupport::savePicture(window, QString("status-dot-") + suffix));
    }
}
