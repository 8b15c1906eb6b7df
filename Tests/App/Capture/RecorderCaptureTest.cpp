// The tick and the frame road on fakes: what is kept, what is skipped and why.
#include "Capture/CaptureGeometry.h"
#include "RecorderFixture.h"
#include "Rules/AppCatalog.h"
#include "Rules/FrameMasker.h"

#include "Storage/MemoryStore.h"
#include "Support/FailingWrites.h"
#include "Support/LogCapture.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>

namespace vesperline::testing {
namespace {

using ostrel::OCRState;
using ostrel::Rect;
using ostrel::TextSource;
using platform::AccessibleElement;
using platform::AccessibleRole;
using platform::DisplaySample;
using platform::FakeAccessibleNode;

constexpr std::int32_t editorPID = 500;
constexpr std::int32_t vaultPID = 600;
constexpr std::int32_t terminalPID = 700;
constexpr std::int32_t browserPID = 800;
const std::string editor = "org.example.Editor";
// Accessibility text long enough that the picture need not be recognised.
const std::string longDraft = "The harbour report for the quarter, " + std::string(250, 'x');

// A 90 x 80 picture of 9 x 8 cells of one grey each, all 100 but the cells given.
ostrel::BGRAImage picture(std::vector<std::pair<int, std::uint8_t>> cells = {}) {
    std::uint8_t grid[72];
    std::fill(std::begin(grid), std::end(grid), 100);
    for (const auto& [cell, grey] : cells) {
        grid[cell] = grey;
    }
    ostrel::BGRAImage image(90, 80);
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 90; ++x) {
            std::uint8_t* pixel = image.row(y) + 4 * x;
            pixel[0] = pixel[1] = pixel[2] = grid[(y / 10) * 9 + x / 10];
            pixel[3] = 255;
        }
    }
    return image;
}

// A 960 x 540 grey screen, on which a 16-pixel square is a twentieth of a percent, with faint marks
// at these pixel rectangles: a change of colour that moves no bit of the perceptual hash, as a line
// typed into a terminal does.
ostrel::BGRAImage screen(const std::vector<Rect>& marks = {}) {
    ostrel::BGRAImage image(960, 540);
    std::fill(image.pixels.begin(), image.pixels.end(), std::uint8_t{100});
    for (const Rect& mark : marks) {
        for (int y = int(mark.y); y < int(mark.y + mark.height); ++y) {
            for (int x = int(mark.x); x < int(mark.x + mark.width); ++x) {
                image.row(y)[4 * x] += 5; // blue: the grey the hash reads stays 100
            }
        }
    }
    return image;
}

class RecorderCaptureTest : public RecorderFixture {
  protected:
    void SetUp() override {
        RecorderFixture::SetUp();
        userIdle.seconds = 5;
        startRecording();
    }

    // Brings an application to the front with one window on the main display showing these texts.
    AccessibleElement show(std::int32_t pid, std::optional<std::string> bundleID,
                           std::optional<std::string> name, std::string title,
                           const std::vector<std::string>& texts) {
        FakeAccessibleNode node(AccessibleRole::window);
        node.title = std::move(title);
        node.frame = Rect{100, 100, 800, 600};
        const AccessibleElement window = accessibility.add(node);
        // A browser shows its page's text in the page's own node.
        const AccessibleElement content = ostrel::AppCatalog::isBrowser(bundleID)
                                              ? accessibility.add({AccessibleRole::webArea}, window)
                                              : window;
        for (const std::string& text : texts) {
            addText(content, text);
        }
        accessibility.focusedWindowByPid[pid] = window;
        frontmost.update(platform::RunningApplication{pid, std::move(bundleID), std::move(name)});
        return window;
    }
    void addText(const AccessibleElement& window, const std::string& text) {
        FakeAccessibleNode label(AccessibleRole::staticText);
        label.value = text;
        accessibility.add(label, window);
    }

    // Hands the main display's stream a picture of which `dirt` of the area changed, with what the
    // stream tells of its parts.
    void deliver(const ostrel::BGRAImage& image, double dirt = 0.005,
                 std::optional<platform::SampleRegions> regions = std::nullopt) {
        stream().deliver({DisplaySample::Status::complete, std::make_shared<ostrel::BGRAImage>(image),
                          std::vector<Rect>{{0, 0, image.width * dirt, double(image.height)}},
                          std::move(regions)});
    }
    // Hands over a picture whose `changed` parts changed, under windows the stream says are as they were
    // in its pictures of this `version`.
    void deliverUnderWindows(const ostrel::BGRAImage& image, const std::vector<Rect>& changed,
                             std::uint64_t version) {
        stream().deliver({DisplaySample::Status::complete, std::make_shared<ostrel::BGRAImage>(image),
                          changed, std::nullopt, std::nullopt, version});
    }
    platform::FakeStreamRecord& stream() { return *capture.runningStreams().at(0); }
    // Hands over a picture, then ticks `ticks` times a second apart.
    void deliverAndTick(int ticks) {
        deliver(picture());
        for (int i = 0; i < ticks; ++i) {
            clock.advance(1);
            tick();
        }
    }
    // Ticks a second apart until `count` moments were saved (at most ten ticks).
    bool tickUntilSaved(std::size_t count) {
        for (int i = 0; i < 10 && saved.size() < count; ++i) {
            clock.advance(1);
            tick();
        }
        return saved.size() >= count;
    }
    // Keeps a terminal window in front, then leaves the keyboard: what the tests of a clock start from.
    bool keepAClockNobodyWatches() {
        show(terminalPID, "xterm", "XTerm", "Clock", {});
        deliver(screen());
        const bool kept = tickUntilSaved(1);
        userIdle.seconds = 1000;
        return kept;
    }
    // Moves time on by `seconds`, hands over a picture and ticks once.
    void tickWith(const ostrel::BGRAImage& image, double seconds = 3, double dirt = 0.005) {
        clock.advance(seconds);
        deliver(image, dirt);
        tick();
    }

    ostrel::FrameRecord stored(std::size_t index) {
        const std::int64_t id = saved.at(index).first.id;
        return *hub->readSync([id](ostrel::MemoryStore& store) { return store.frame(id); });
    }
    // The picture of a kept moment as the screens show it, at its full size (the size of a thumbnail).
    std::optional<QImage> storedPicture(std::size_t index) {
        const ostrel::FrameRecord frame = stored(index);
        if (!frame.segmentPath || !frame.segmentIndex) {
            return std::nullopt;
        }
        return pictures->image(*frame.segmentPath, *frame.segmentIndex, frame.id,
                               FrameImageLoader::Size::thumbnail);
    }
    std::string textOf(std::size_t index) {
        const std::int64_t id = saved.at(index).first.id;
        return hub->readSync([id](ostrel::MemoryStore& store) { return store.text(id); }).value_or("");
    }
    std::int64_t statsColumn(const char* column) {
        const std::string sql = std::string("SELECT COALESCE(SUM(") + column + "), 0) FROM daily_stats";
        return hub->readSync([&](ostrel::MemoryStore& store) { return *store.db().scalarInt(sql); });
    }
    // Ends recording, which writes the pending counts.
    void flushByStopping() {
        recorder->setBlock(Recorder::Block::paused, true);
        drain();
    }
};

TEST_F(RecorderCaptureTest, KeepsAMomentWithItsPictureTextAndContext) {
    show(editorPID, editor, "Editor", "Draft", {"Harbour report for the quarter"});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    const ostrel::FrameRecord frame = stored(0);
    EXPECT_EQ(frame.appBundleID, editor);
    EXPECT_EQ(frame.appName, "Editor");
    EXPECT_EQ(frame.windowTitle, "Draft");
    EXPECT_EQ(frame.displayID, mainDisplay);
    EXPECT_EQ(frame.imageState, ostrel::ImageState::segment);
    EXPECT_EQ(frame.segmentIndex, 0);
    EXPECT_EQ(frame.width, 90);
    EXPECT_EQ(frame.textSource, (TextSource{TextSource::accessibility(), TextSource::ocr()}))
        << "short text: recognition runs too";
    EXPECT_EQ(frame.ocrState, OCRState::done);
    ASSERT_TRUE(frame.windowRect);
    EXPECT_DOUBLE_EQ(frame.windowRect->x, 100.0 / 1920);
    EXPECT_EQ(textOf(0), "Harbour report for the quarter");
    EXPECT_TRUE(recognizer.lastRegionOfInterest) << "only the window's part is recognised";
    EXPECT_EQ(saved[0].first.imageState, ostrel::ImageState::segment);
    EXPECT_TRUE(skips.empty()) << "recording starts without a reason to skip: nothing changed";
}

TEST_F(RecorderCaptureTest, TheScreensShowAStoredPictureWithoutDecodingTheSegmentBeingWritten) {
    show(editorPID, editor, "Editor", "Draft", {"Harbour report for the quarter"});
    deliver(picture({{0, 30}}));
    ASSERT_TRUE(tickUntilSaved(1));
    const ostrel::FrameRecord frame = stored(0);
    ASSERT_TRUE(frame.segmentPath && frame.segmentIndex);
    const std::optional<QImage> thumbnail =
        pictures->image(*frame.segmentPath, *frame.segmentIndex, frame.id, FrameImageLoader::Size::thumbnail);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSize(90, 80));
    EXPECT_EQ(qBlue(thumbnail->pixel(5, 5)), 30) << "the picture as stored";
    EXPECT_EQ(qBlue(thumbnail->pixel(15, 5)), 100);
    EXPECT_TRUE(videoFiles.openedFiles().empty()) << "no segment was opened to read it";
}

TEST_F(RecorderCaptureTest, ARepeatIsSkippedUnlessItsHashMovedTwoBitsOrItBringsANewLine) {
    // Text long enough to need no recognition: what the window says is known before it is kept.
    const AccessibleElement window = show(editorPID, editor, "Editor", "Draft", {longDraft});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));

    tickWith(picture(), 3, 0.004);
    EXPECT_EQ(saved.size(), 1u) << "the same picture";
    tickWith(picture({{8, 50}, {17, 50}, {26, 50}}), 3, 0.04);
    EXPECT_EQ(saved.size(), 2u) << "three cells changed, two bits apart from the last stored picture";

    addText(window, "A second line typed since");
    tickWith(picture({{8, 50}, {17, 50}, {26, 50}}));
    ASSERT_EQ(saved.size(), 3u) << "the same hash with a new line";
    EXPECT_EQ(textOf(2), "A second line typed since") << "only the new line";

    flushByStopping();
    EXPECT_EQ(statsColumn("frames_saved"), 3);
    EXPECT_EQ(statsColumn("frames_skipped"), 1);
}

TEST_F(RecorderCaptureTest, SmallChangesOfThePictureAddUpUntilOneIsKept) {
    show(editorPID, editor, "Editor", "Draft", {longDraft});
    deliver(screen());
    ASSERT_TRUE(tickUntilSaved(1));
    // Each step changes eight more squares, 0.4 % of the picture, and no bit of the hash: a repeat on
    // its own, but what differs from the last kept picture grows.
    const Rect first{0, 0, 128, 16}, second{0, 32, 128, 16}, third{0, 64, 128, 16}, fourth{0, 96, 128, 16};
    tickWith(screen({first}), 3, 0.004);
    tickWith(screen({first, second}), 3, 0.004);
    EXPECT_EQ(saved.size(), 1u) << "0.8 % changed since the last kept picture";
    tickWith(screen({first, second, third}), 3, 0.004);
    EXPECT_EQ(saved.size(), 2u) << "1.2 % changed since the last kept picture";
    tickWith(screen({first, second, third, fourth}), 3, 0.004);
    EXPECT_EQ(saved.size(), 2u) << "counted afresh from the picture kept";
    tickWith(screen({first, second, third}), 3, 0.02);
    EXPECT_EQ(saved.size(), 2u) << "what the screen reported changing came back as kept: no change";
}

// Nobody at the keyboard: a cursor blinking in a window read from its picture, a caret in one read
// through accessibility, or a clock ticking in a corner keeps no moment after the first, however long
// it goes on.
TEST_F(RecorderCaptureTest, AStillScreenWithSomethingBlinkingKeepsNoRepeat) {
    const struct {
        const char* name;
        std::int32_t pid;
        std::string bundleID;
        std::vector<std::string> texts;
        Rect blinking;
    } cases[] = {
        {"cursor of a terminal", terminalPID, "xterm", {}, {300, 200, 8, 14}},
        {"caret of an editor", editorPID, editor, {longDraft}, {300, 200, 2, 14}},
        {"clock of a panel", terminalPID, "xterm", {}, {900, 0, 40, 16}},
    };
    // Without the screen-saver extension the idle time cannot be read: that is no input either.
    constexpr double unknownIdle = -1;
    for (const auto& c : cases) {
        for (const double idle : {1000.0, unknownIdle}) {
            const std::string title =
                std::string(c.name) + (idle == unknownIdle ? ", idle time unknown" : "");
            SCOPED_TRACE(title);
            show(c.pid, c.bundleID, c.bundleID, title, c.texts);
            deliver(screen());
            const std::size_t before = saved.size();
            ASSERT_TRUE(tickUntilSaved(before + 1));
            userIdle.seconds = idle;
            // Past several heartbeats, each met with the caret shown or hidden in turn.
            for (int blink = 1; blink <= 30; ++blink) {
                tickWith(blink % 2 ? screen({c.blinking}) : screen(), 3, 0.004);
            }
            EXPECT_EQ(saved.size(), before + 1) << "repeats kept";
            userIdle.seconds = 5;
        }
    }
}

TEST_F(RecorderCaptureTest, LinesTypedIntoAWindowWithoutAccessibleTextAreKept) {
    // A terminal: no accessibility text, so its words come from recognition alone. Each command
    // typed changes one line, under 1 % of the screen and no bit of the hash.
    show(terminalPID, "xterm", "XTerm", "Terminal", {});
    std::vector<platform::TextObservation> shown;
    std::vector<Rect> lines;
    const auto type = [&](const std::string& line) {
        const double top = 0.9 - 0.05 * static_cast<double>(shown.size());
        shown.push_back({Rect{0.05, top, 0.4, 0.04}, {{line, 0.9, {}}}});
        recognizer.observations = shown;
        lines.push_back({48, top * 540, 8.0 * static_cast<double>(line.size()), 14});
    };
    type("$ ls");
    deliver(screen(lines));
    ASSERT_TRUE(tickUntilSaved(1));
    const std::vector<std::string> commands = {"echo gapcheck01", "echo saffronkestrel12", "make test3",
                                               "git log -n 5"};
    for (const std::string& command : commands) {
        type("$ " + command);
        // Typed, then a pause: the user stopped a while ago.
        userIdle.seconds = 2;
        tickWith(screen(lines), 5, 0.004);
    }
    ASSERT_EQ(saved.size(), 1 + commands.size()) << "a moment for every command typed";
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(textOf(i + 1), "$ " + commands[i]) << "the new line read from the picture";
    }
    EXPECT_EQ(hub->readSync([&](ostrel::MemoryStore& store) {
        return store
            .search(ostrel::SearchQuery("saffronkestrel12", std::nullopt, std::nullopt, {}, 10,
                                        ostrel::SearchQuery::Sort::newest),
                    clock.now())
            .size();
    }),
              1u);

    // Nothing visibly changed and nobody typed: the gate does not even look.
    userIdle.seconds = 10;
    clock.advance(5);
    deliver(screen(lines), 0.001);
    tick();
    EXPECT_EQ(saved.size(), 1 + commands.size());
    flushByStopping();
    EXPECT_EQ(statsColumn("frames_skipped"), 0);
}

// A moment kept while a line is typed (the user typing on past the heartbeat) holds half of it; the
// rest and its output change too little of the screen to count as a visible change, and are kept once
// the typing stops.
TEST_F(RecorderCaptureTest, TheLastLineTypedIsKeptOnceTheTypingStops) {
    show(terminalPID, "xterm", "XTerm", "Terminal", {});
    recognizer.observations = {{Rect{0.05, 0.1, 0.4, 0.04}, {{"$ ls", 0.9, {}}}}};
    deliver(screen());
    ASSERT_TRUE(tickUntilSaved(1));

    userIdle.seconds = 0.2;
    recognizer.observations.push_back({Rect{0.05, 0.15, 0.4, 0.04}, {{"$ echo lantern", 0.9, {}}}});
    // Balanced: a heartbeat of 15 s. The stream takes no picture, and the window is not read, until
    // the heartbeat is two ticks away.
    int ticks = 0;
    int reads = 0;
    for (; ticks < 15 && saved.size() < 2; ++ticks) {
        EXPECT_EQ(stream().isHeld(), ticks >= 1 && ticks <= 12) << "after " << ticks << " ticks";
        if (ticks == 1) {
            reads = windowServer.reads;
        } else if (ticks == 12) {
            EXPECT_EQ(windowServer.reads, reads) << "not read while the user types on";
        }
        tickWith(screen({{48, 81, 112, 14}}), 1, 0.004);
    }
    EXPECT_GT(windowServer.reads, reads) << "read again near the heartbeat";
    ASSERT_EQ(saved.size(), 2u) << "kept at the heartbeat while the user types on";
    EXPECT_EQ(ticks, 15);

    recognizer.observations.back() = {Rect{0.05, 0.15, 0.4, 0.04}, {{"$ echo lanternfish", 0.9, {}}}};
    recognizer.observations.push_back({Rect{0.05, 0.2, 0.4, 0.04}, {{"lanternfish", 0.9, {}}}});
    const std::vector<Rect> whole = {{48, 81, 152, 14}, {48, 108, 88, 14}};
    tickWith(screen({whole[0]}), 1, 0.002);
    EXPECT_EQ(saved.size(), 2u) << "still typing";
    EXPECT_TRUE(stream().isHeld()) << "between heartbeats no picture of the typing is taken";
    deliver(screen(whole), 0.002);
    userIdle.seconds = 1.3;
    clock.advance(1.3);
    tick();
    EXPECT_FALSE(stream().isHeld()) << "once the typing stops the stream takes what changed";
    // The tick that lets the stream go is the first the pause allows: the picture the stream takes
    // then is looked at as it comes, not a tick later.
    ASSERT_EQ(saved.size(), 3u) << "the end of the line, once the typing stopped";
    EXPECT_NE(textOf(2).find("lanternfish"), std::string::npos) << textOf(2);

    // Nobody typed since: the next small change is a repeat again.
    userIdle.seconds = 30;
    tickWith(screen({whole[0], whole[1], {300, 300, 8, 14}}), 20, 0.004);
    EXPECT_EQ(saved.size(), 3u);
}

// A line typed, a pause, and at once another window: the line is kept at the first tick the pause
// allows, from the picture the stream takes once let go, before the other window comes to the front.
TEST_F(RecorderCaptureTest, ALineTypedJustBeforeASwitchIsKeptAtTheFirstTickThePauseAllows) {
    show(terminalPID, "xterm", "XTerm", "Terminal", {});
    recognizer.observations = {{Rect{0.05, 0.1, 0.4, 0.04}, {{"$ ls", 0.9, {}}}}};
    const Rect prompt{48, 54, 32, 14};
    deliver(screen({prompt}));
    ASSERT_TRUE(tickUntilSaved(1));

    userIdle.seconds = 0.3;
    tickWith(screen({prompt, {48, 81, 40, 14}}), 1, 0.002);
    ASSERT_TRUE(stream().isHeld()) << "typing";
    recognizer.observations.push_back({Rect{0.05, 0.15, 0.4, 0.04}, {{"$ echo quillfeather", 0.9, {}}}});
    deliver(screen({prompt, {48, 81, 160, 14}}), 0.002);
    userIdle.seconds = 1.3;
    clock.advance(1);
    tick();
    ASSERT_EQ(saved.size(), 2u) << "kept at the tick the pause first allows it";
    EXPECT_NE(textOf(1).find("quillfeather"), std::string::npos) << textOf(1);

    show(editorPID, editor, "Editor", "Draft", {longDraft});
    recognizer.observations.clear();
    userIdle.seconds = 0.2;
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(3)) << "the other window, once settled";
    EXPECT_EQ(stored(2).appBundleID, editor);
}

TEST_F(RecorderCaptureTest, AStillScreenIsReadAgainOnlyOnceANewPictureOrAnotherApplicationComes) {
    show(editorPID, editor, "Editor", "Draft", {longDraft});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    const int reads = windowServer.reads;
    const int idleAsked = userIdle.asked;
    for (int i = 0; i < 5; ++i) {
        clock.advance(1);
        tick();
    }
    EXPECT_EQ(windowServer.reads, reads) << "nothing new on screen: nothing read";
    EXPECT_EQ(userIdle.asked, idleAsked) << "nor the user's idle time asked";
    EXPECT_TRUE(ticksRest()) << "nor asked every second";

    // A picture too small a change to keep, under windows the stream says are as they were (a
    // blinking caret), leaves them resting; the resting tick looks at what it adds up to.
    const auto underWindows = [&](std::uint64_t version) {
        deliverUnderWindows(picture(), {{0, 0, 1, 1}}, version);
        drain();
    };
    underWindows(7);
    ASSERT_FALSE(ticksRest()) << "the first picture of a version may show a window not judged yet";
    clock.advance(1);
    tick();
    clock.advance(1);
    tick();
    ASSERT_TRUE(ticksRest());
    int looked = windowServer.reads;
    userIdle.seconds = 100;
    for (int i = 0; i < 5; ++i) {
        underWindows(7);
        EXPECT_TRUE(ticksRest()) << "a blink " << i << " wakes nothing";
    }
    clock.advance(Recorder::restingTickInterval);
    tick();
    EXPECT_EQ(windowServer.reads, looked) << "nor is the screen read for it";
    // Something typed changes as little: the picture that comes with the input wakes the ticks.
    userIdle.seconds = 2;
    clock.advance(3);
    underWindows(7);
    EXPECT_FALSE(ticksRest()) << "input since the picture before wakes the ticks";
    clock.advance(1);
    tick();
    EXPECT_GT(windowServer.reads, looked) << "the user's input since the last look is looked at";
    clock.advance(1);
    tick();
    clock.advance(1);
    tick();
    looked = windowServer.reads;
    ASSERT_TRUE(ticksRest());

    // A picture without word of its windows, too small a change to keep, is a new look at the screen.
    deliver(picture(), 0.001);
    drain();
    EXPECT_FALSE(ticksRest()) << "a new picture wakes the ticks";
    clock.advance(1);
    tick();
    EXPECT_GT(windowServer.reads, looked);
    looked = windowServer.reads;
    clock.advance(1);
    tick();
    EXPECT_EQ(windowServer.reads, looked) << "and then the screen is still again";
    EXPECT_TRUE(ticksRest());

    // Changed settings are looked at with at once.
    recorder->applyConfig(RecorderConfig{});
    drain();
    EXPECT_FALSE(ticksRest());
    for (int i = 0; i < 2; ++i) {
        clock.advance(1);
        tick();
    }
    EXPECT_GT(windowServer.reads, looked);
    looked = windowServer.reads;
    ASSERT_TRUE(ticksRest());

    show(terminalPID, "org.example.Terminal", "Terminal", "Shell", {longDraft});
    drain();
    EXPECT_FALSE(ticksRest()) << "so does another application in front";
    clock.advance(1);
    tick();
    EXPECT_GT(windowServer.reads, looked) << "another application in front, without a new picture";
    ASSERT_TRUE(tickUntilSaved(2)) << "kept once its window settled";
    EXPECT_EQ(stored(1).appBundleID, "org.example.Terminal");
}

TEST_F(RecorderCaptureTest, AScreenThatKeepsMovingHasItsWindowReadOnlyWhenTheGateCouldKeepIt) {
    ASSERT_TRUE(keepAClockNobodyWatches());
    // A clock's hand moves a visible share every second while nobody is at the keyboard: once that counts
    // as motion, such a screen is kept at most once a media floor.
    int second = 0;
    const auto sweep = [&] {
        ++second;
        clock.advance(1);
        deliverUnderWindows(screen({{400.0 + 8 * (second % 20), 200, 8, 40}}), {{0, 0, 5, 540}}, 7);
        tick();
    };
    for (int i = 0; i < 20; ++i) {
        sweep();
    }
    const int reads = windowServer.reads;
    int sweeps = 0;
    bool rested = false;
    while (windowServer.reads == reads && sweeps <= ostrel::FrameGate::mediaFloor) {
        sweep();
        ++sweeps;
        rested = rested || ticksRest();
    }
    EXPECT_GT(sweeps, 100) << "the window is not read again for the seconds nothing could be kept";
    EXPECT_LE(sweeps, ostrel::FrameGate::mediaFloor) << "it is once the gate could keep the screen";
    EXPECT_FALSE(rested) << "the ticks go on meanwhile";
}

TEST_F(RecorderCaptureTest, WhatKeepsChangingWhereALookFoundARepeatIsLookedAtAgainOnlyAfterAMediaFloor) {
    ASSERT_TRUE(keepAClockNobodyWatches());
    // A clock's seconds, drawn again every second in one place with the colon beside them (the same
    // every time); alone no visible change, but they add up to one within seconds, and what the look
    // then finds repeats the kept picture.
    int second = 0;
    const auto clockTicks = [&](std::vector<Rect> marks, bool ticks = true) {
        ++second;
        clock.advance(1);
        marks.push_back({600.0 + 8 * (second % 2), 100, 8, 16});
        deliverUnderWindows(screen(marks), {{640, 100, 8, 16}}, 7);
        if (ticks) {
            tick();
        }
    };
    for (int i = 0; i < 40; ++i) {
        clockTicks({});
    }
    EXPECT_EQ(saved.size(), 1u) << "repeats";
    // The resting ticks come ten seconds apart.
    const int reads = windowServer.reads;
    const int idleAsked = userIdle.asked;
    for (int i = 1; i <= 100; ++i) {
        EXPECT_TRUE(ticksRest()) << "at " << second << " s";
        clockTicks({}, i % 10 == 0);
    }
    EXPECT_EQ(windowServer.reads, reads) << "the clock's seconds are not looked at again and again";
    EXPECT_LE(userIdle.asked - idleAsked, 10) << "nor is the user's idle time asked at each";
    int quiet = 100;
    while (windowServer.reads == reads && quiet <= 2 * ostrel::FrameGate::mediaFloor) {
        clockTicks({});
        ++quiet;
    }
    EXPECT_LE(quiet, ostrel::FrameGate::mediaFloor) << "but once a moving screen would be kept again";

    // What changes beside them is looked at as before: a line printed.
    for (int i = 0; i < 40; ++i) {
        clockTicks({});
    }
    const int beforeTheLine = windowServer.reads;
    clockTicks({{100, 300, 400, 16}});
    EXPECT_GT(windowServer.reads, beforeTheLine);
}

TEST_F(RecorderCaptureTest, AChangeMadeWhileTypingIsKeptOnceTypingStopsWithoutANewPicture) {
    show(editorPID, editor, "Editor", "Draft", {longDraft});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    userIdle.seconds = 0.2;
    tickWith(picture({{8, 50}, {17, 50}, {26, 50}}), 3, 0.05);
    EXPECT_EQ(saved.size(), 1u) << "kept once the user pauses";
    clock.advance(1);
    tick();
    EXPECT_EQ(saved.size(), 1u) << "still typing";
    userIdle.seconds = 2;
    // The first tick after the typing lets the held stream go; nothing changed on screen since.
    for (int i = 0; i < 2; ++i) {
        clock.advance(1);
        tick();
    }
    EXPECT_EQ(saved.size(), 2u) << "the last picture, once typing stopped";
}

TEST_F(RecorderCaptureTest, AfterAPrivacySkipNoPictureOlderThanTheClearTickIsKept) {
    show(editorPID, editor, "Editor", "Draft", {"Some text"});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));

    RecorderConfig config;
    config.excludedApps.insert("org.example.Vault");
    recorder->applyConfig(config);
    show(vaultPID, "org.example.Vault", std::nullopt, "Secrets", {"a password"});
    tickWith(picture({{0, 10}}), 3, 0.5);
    EXPECT_EQ(skips.back(), SkipReason::excludedApp("org.example.Vault"))
        << "named by its id when it has no name";
    tickWith(picture({{0, 10}}), 3, 0.5);
    EXPECT_EQ(skips.size(), 1u) << "the same reason is posted once";

    // Back in the editor: a picture that arrived no later than this tick may still show the vault.
    show(editorPID, editor, "Editor", "Draft", {"Some text"});
    clock.advance(3);
    deliver(picture({{1, 10}}), 0.5);
    tick();
    EXPECT_EQ(skips.back(), SkipReason::none());
    clock.advance(3);
    tick();
    EXPECT_EQ(saved.size(), 1u) << "held";
    tickWith(picture({{2, 10}}), 3, 0.5);
    ASSERT_EQ(saved.size(), 2u) << "a picture from after the clear tick";
}

TEST_F(RecorderCaptureTest, AnApplicationWhoseWindowHoldsAWebDocumentIsTakenAsABrowser) {
    // An application that names itself no browser, looked at before its page came.
    const AccessibleElement window = show(editorPID, editor, "Editor", "Front page", {"Some words"});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    // Then a page in its window, and a private marker.
    FakeAccessibleNode page(AccessibleRole::webArea);
    page.document = "https://news.example/";
    accessibility.add(page, window);
    FakeAccessibleNode badge;
    badge.title = "Private Browsing";
    const AccessibleElement marker = accessibility.add(badge, window);
    for (int i = 0; i < 3 && skips.empty(); ++i) {
        tickWith(picture({{30 + i, 10}}), 3, 0.5);
    }
    EXPECT_EQ(saved.size(), 1u) << "read without a browser's checks, the moment is not kept";
    ASSERT_FALSE(skips.empty());
    EXPECT_EQ(skips.back(), SkipReason::unverifiedBrowser());
    // A browser from now on: its marker is read.
    for (int i = 0; i < 4 && skips.back() != SkipReason::privateWindow() && saved.size() == 1; ++i) {
        tickWith(picture({{i, 10}}), 3, 0.5);
    }
    EXPECT_EQ(skips.back(), SkipReason::privateWindow());
    EXPECT_EQ(saved.size(), 1u);
    // Without the marker its page is still not kept: nothing tells how it marks a private window.
    accessibility.at(window).children.erase(std::find(accessibility.at(window).children.begin(),
                                                      accessibility.at(window).children.end(), marker));
    for (int i = 0; i < 3; ++i) {
        tickWith(picture({{5 + i, 10}}), 3, 0.5);
    }
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_NE(std::find(skips.begin(), skips.end(), SkipReason::unknownBrowser("Editor", editor)),
              skips.end());
    // Recorded as a browser's once the user allows it.
    RecorderConfig config;
    config.browsersRecordedAnyway = {editor};
    recorder->applyConfig(config);
    for (int i = 0; i < 4 && saved.size() < 2; ++i) {
        tickWith(picture({{20 + i, 10}}), 3, 0.5);
    }
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(stored(1).url, "https://news.example/");
}

TEST_F(RecorderCaptureTest, OurOwnWindowsAreSkippedWithoutDroppingFrames) {
    show(ownPid, "org.vesperline.Vesperline", "Vesperline", "Search", {});
    deliver(picture());
    clock.advance(1);
    tick();
    EXPECT_EQ(skips, std::vector{SkipReason::ownApp()});
    show(editorPID, editor, "Editor", "Draft", {"Text"});
    ASSERT_TRUE(tickUntilSaved(1)) << "the picture that waited is kept";
}

// Another process of this program (a second instance telling why it cannot start, with no desktop
// file installed for it) is never kept: in front its notice is our own window, behind another one the
// streams leave its windows out. It is known by its executable, its desktop-file id or the window
// class Qt gives it, and by the class alone where its process cannot be read.
TEST_F(RecorderCaptureTest, AnotherProcessOfThisProgramIsNeverKept) {
    constexpr std::int32_t secondPID = 4343;
    constexpr std::uint32_t noticeWindow = 61;
    constexpr std::uint32_t draftWindow = 51;
    const auto instance = [](std::optional<std::string> id, std::vector<std::string> otherIDs,
                             bool runsThisProgram) {
        platform::RunningApplication application{secondPID, std::move(id), "Vesperline", std::move(otherIDs)};
        application.runsThisProgram = runsThisProgram;
        return std::optional(application);
    };
    const struct {
        const char* what;
        std::optional<platform::RunningApplication> application; // none: its process cannot be read
        std::string windowClass;
    } cases[] = {
        {"its executable, renamed", instance("vesperline-nightly", {"Vesperline-nightly"}, true),
         "Vesperline-nightly"},
        {"its desktop-file id", instance("org.vesperline.Vesperline", {"Vesperline", "vesperline"}, false),
         "Vesperline"},
        {"Qt's window class", instance("Vesperline", {"vesperline"}, false), "Vesperline"},
        {"the window class alone", std::nullopt, "Vesperline"},
    };
    std::size_t kept = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        workspace.applications.erase(secondPID);
        if (c.application) {
            workspace.applications[secondPID] = *c.application;
        }
        const platform::WindowServerWindow notice{
            noticeWindow,  secondPID,   Rect{700, 400, 400, 200}, std::nullopt, platform::WindowType::dialog,
            c.windowClass, "Vesperline"};
        const platform::WindowServerWindow draft{
            draftWindow, editorPID, Rect{100, 100, 800, 600}, std::nullopt, platform::WindowType::normal,
            "Editor",    "Draft"};
        windowServer.windows = {notice, draft};
        // In front: our own window, nothing private, nothing kept.
        FakeAccessibleNode node(AccessibleRole::window);
        node.title = "Vesperline";
        node.frame = Rect{700, 400, 400, 200};
        const AccessibleElement dialog = accessibility.add(node);
        addText(dialog, "Vesperline cannot start");
        accessibility.focusedWindowByPid[secondPID] = dialog;
        skips.clear();
        frontmost.update(
            c.application.value_or(platform::RunningApplication{secondPID, "Vesperline", "Vesperline"}));
        tickWith(picture({{static_cast<int>(kept), 3}}), 3, 0.5);
        EXPECT_EQ(skips, std::vector{SkipReason::ownApp()});
        EXPECT_EQ(saved.size(), kept);
        // Behind the editor: the editor is kept, and the notice is blanked in its pictures.
        show(editorPID, editor, "Editor", "Draft", {"Text " + std::to_string(kept)});
        deliver(picture({{static_cast<int>(kept), 3}, {20, 9}}), 0.5);
        ASSERT_TRUE(tickUntilSaved(++kept));
        EXPECT_EQ(stored(kept - 1).appName, "Editor");
        const platform::DisplayFilter filter = stream().state().filter;
        ASSERT_TRUE(filter.allowedWindows);
        EXPECT_EQ(*filter.allowedWindows, std::set<std::uint32_t>{draftWindow});
        EXPECT_EQ(filter.excludedProcesses, (std::set<std::int32_t>{ownPid, secondPID}));
    }
    // Gone, it is no longer left out.
    windowServer.windows = {windowServer.windows.back()};
    tickWith(picture({{40, 3}}), 3, 0.5);
    EXPECT_TRUE(eventually(
        [&] { return stream().state().filter.excludedProcesses == std::set<std::int32_t>{ownPid}; }));
}

TEST_F(RecorderCaptureTest, APrivateWindowTitleIsSkippedOnlyWhilePrivateWindowsAreSkipped) {
    show(editorPID, editor, "Editor", "Notes — Private Browsing", {"Text"});
    deliver(picture());
    clock.advance(1);
    tick();
    EXPECT_EQ(skips, std::vector{SkipReason::privateWindow()});
    RecorderConfig config;
    config.skipPrivateWindows = false;
    recorder->applyConfig(config);
    clock.advance(1);
    tick(); // the privacy checks pass: pictures from now on may be kept
    EXPECT_EQ(skips.back(), SkipReason::none());
    clock.advance(0.5);
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(stored(0).windowTitle, "Notes — Private Browsing");
}

TEST_F(RecorderCaptureTest, AFocusedPasswordFieldIsSecureInput) {
    show(editorPID, editor, "Editor", "Login", {"User name"});
    FakeAccessibleNode field(AccessibleRole::secureTextField);
    accessibility.focused = accessibility.add(field);
    deliver(picture());
    clock.advance(1);
    tick();
    EXPECT_EQ(skips, std::vector{SkipReason::secureInput()});
    EXPECT_TRUE(saved.empty());
}

TEST_F(RecorderCaptureTest, AWindowThatHeldAPasswordFieldIsNotKeptInFrontAndBlankedBehind) {
    constexpr std::uint32_t loginWindow = 31;
    constexpr std::uint32_t terminalWindow = 32;
    constexpr std::int32_t terminalPID = 600;
    const platform::WindowServerWindow login{
        loginWindow, editorPID, Rect{100, 100, 800, 600}, std::nullopt, platform::WindowType::normal,
        "Editor",    "Login"};
    const platform::WindowServerWindow terminal{
        terminalWindow, terminalPID, Rect{0, 0, 400, 300}, std::nullopt, platform::WindowType::normal,
        "XTerm",        "xterm"};
    windowServer.windows = {login, terminal};
    const AccessibleElement window = show(editorPID, editor, "Editor", "Login", {"User name"});
    FakeAccessibleNode field(AccessibleRole::secureTextField);
    field.pid = editorPID;
    accessibility.focused = accessibility.add(field, window);
    deliver(picture());
    clock.advance(1);
    tick();
    EXPECT_EQ(skips, std::vector{SkipReason::secureInput()});
    const auto stream = capture.runningStreams().at(0);
    ASSERT_TRUE(eventually([&] { return !stream->state().filterUpdates.empty(); }));
    EXPECT_EQ(stream->state().filter.excludedWindows, std::set<std::uint32_t>{loginWindow});

    // Revealed: the field is a plain one now, and still no moment of the window is kept.
    accessibility.at(*accessibility.focused).role = AccessibleRole::textField;
    tickWith(picture());
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(skips.back(), SkipReason::secureInput());

    // The terminal in front is kept, with the window behind it blanked by the stream.
    windowServer.windows = {terminal, login};
    show(terminalPID, "xterm", "XTerm", "xterm", {"$ ls"});
    clock.advance(1);
    tick(); // the privacy checks pass: pictures from now on may be kept
    clock.advance(0.5);
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(stream->state().filter.excludedWindows, std::set<std::uint32_t>{loginWindow});

    // In front again, signed in: it shows something else under another title, and is kept.
    platform::WindowServerWindow inbox = login;
    inbox.title = "Inbox";
    windowServer.windows = {inbox, terminal};
    accessibility.focused = show(editorPID, editor, "Editor", "Inbox", {"Inbox"});
    clock.advance(1);
    tick();
    clock.advance(0.5);
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(2));
    EXPECT_TRUE(stream->state().filter.excludedWindows.empty());

    // Closed: nothing is blanked any more.
    windowServer.windows = {terminal};
    tickWith(picture());
    ASSERT_TRUE(eventually([&] { return stream->state().filter.excludedWindows.empty(); }));
}

// A password prompt that comes between two ticks without the focus (on another monitor, or kept
// back by focus-stealing prevention): a picture taken meanwhile was blanked by a judgement that did
// not know the prompt, and is not kept, on an idle screen as when the stream was held for typing.
// The stream takes a picture for the new judgement, which blanks the prompt, and that one is kept.
TEST_F(RecorderCaptureTest, APromptThatComesBetweenTwoTicksIsInNoKeptPicture) {
    constexpr std::uint32_t draftWindow = 41;
    constexpr std::uint32_t promptWindow = 42;
    constexpr std::int32_t promptPID = 900;
    const platform::WindowServerWindow draft{
        draftWindow, editorPID, Rect{100, 100, 800, 600}, std::nullopt, platform::WindowType::normal,
        "Editor",    "Draft"};
    const platform::WindowServerWindow prompt{promptWindow,
                                              promptPID,
                                              Rect{700, 400, 400, 200},
                                              std::nullopt,
                                              platform::WindowType::dialog,
                                              "pinentry-qt",
                                              "Unlock OpenPGP secret key"};
    struct Case {
        const char* name;
        bool typing;
    };
    for (const Case& when :
         {Case{"an idle screen", false}, Case{"a stream held while the user types", true}}) {
        SCOPED_TRACE(when.name);
        windowServer.windows = {draft};
        userIdle.seconds = 5;
        show(editorPID, editor, "Editor", "Draft", {longDraft + when.name});
        const std::size_t before = saved.size();
        clock.advance(5);
        deliver(picture({{static_cast<int>(before), 0}}), 0.5);
        ASSERT_TRUE(tickUntilSaved(before + 1));
        ASSERT_TRUE(stream().state().filter.allowedWindows);
        EXPECT_EQ(*stream().state().filter.allowedWindows, std::set<std::uint32_t>{draftWindow});
        if (when.typing) {
            userIdle.seconds = 0.2;
            for (int i = 0; i < 3; ++i) {
                tickWith(picture({{static_cast<int>(before), 0}, {10 + i, 0}}), 1, 0.004);
            }
            ASSERT_TRUE(stream().isHeld());
        }

        // The picture shows the prompt: taken before any tick judged it.
        windowServer.windows = {prompt, draft};
        clock.advance(1);
        deliver(picture({{static_cast<int>(before), 0}, {30, 0}, {31, 0}}), 0.5);
        if (when.typing) {
            userIdle.seconds = 1.3;
        }
        tick();
        if (when.typing) {
            // The tick that judges the prompt lets the held stream go: its picture is taken when the
            // stream gets there, under the judgement before (not kept) or the one that knows the
            // prompt (kept).
            EXPECT_LE(saved.size(), before + 2);
        } else {
            EXPECT_EQ(saved.size(), before + 1) << "the picture taken before the prompt was judged";
        }
        const platform::DisplayFilter filter = stream().state().filter;
        EXPECT_TRUE(filter.excludedWindows.count(promptWindow));
        ASSERT_TRUE(filter.allowedWindows);
        EXPECT_EQ(filter.allowedWindows->count(promptWindow), 0u);
        ASSERT_TRUE(tickUntilSaved(before + 2)) << "the picture taken for the judgement that knows it";
        windowServer.windows = {draft};
        tickWith(picture({{static_cast<int>(before), 0}, {50, 0}}), 1, 0.5);
    }
}

// The windows the pictures may show are those the judge named at its last look: a window it did not
// name (new since, or one the window manager does not list while it is replaced) is blanked by the
// stream, and a browser window only once its page was judged and allowed. A picture blanked by an
// older judgement is not kept; what changed in it is, with the picture the stream takes for the new
// one, though the stream tells nothing changed in that.
TEST_F(RecorderCaptureTest, OnlyTheWindowsTheJudgeLetThroughAreAllowedInThePictures) {
    constexpr std::uint32_t draftWindow = 51;
    constexpr std::uint32_t privateWindow = 52;
    workspace.applications[browserPID] = {browserPID, "firefox", "Firefox"};
    const platform::WindowServerWindow draft{
        draftWindow, editorPID, Rect{100, 100, 800, 600}, std::nullopt, platform::WindowType::normal,
        "Editor",    "Draft"};
    const platform::WindowServerWindow diary{privateWindow,
                                             browserPID,
                                             Rect{900, 100, 800, 600},
                                             std::nullopt,
                                             platform::WindowType::normal,
                                             "firefox",
                                             "Quiet Diary — Mozilla Firefox Private Browsing"};
    const auto allowed = [&] {
        return eventually([&] { return stream().state().filter.allowedWindows.has_value(); })
                   ? *stream().state().filter.allowedWindows
                   : std::set<std::uint32_t>{0};
    };
    EXPECT_EQ(allowed(), std::set<std::uint32_t>{}) << "nothing before the judge looked";

    windowServer.windows = {draft, diary};
    show(editorPID, editor, "Editor", "Draft", {longDraft});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(allowed(), std::set<std::uint32_t>{draftWindow}) << "the private window is not let through";

    // The window manager is replaced: for a while it lists nothing. The stream takes its picture for
    // the new judgement once the tick that made it looked at the one taken before.
    windowServer.windows = {};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    capture.setOnContent([released] { released.wait(); });
    clock.advance(3);
    deliver(picture({{1, 0}}), 0.5);
    recorder->settle();
    EXPECT_TRUE(timers.fire(currentTickInterval())); // goes on to let the stream's work go
    drain();
    EXPECT_EQ(saved.size(), 1u) << "the picture taken before that was judged is not kept";
    capture.setOnContent({});
    release.set_value();
    recorder->settle();
    EXPECT_EQ(allowed(), std::set<std::uint32_t>{}) << "what no list names is blanked where it shows";
    EXPECT_TRUE(tickUntilSaved(2)) << "the picture taken for the new judgement is kept";
}

TEST_F(RecorderCaptureTest, AnOCRPreferredApplicationIsReadFromThePicture) {
    recognizer.observations = {{Rect{0.1, 0.5, 0.5, 0.1}, {{"Recognised words here", 0.9, {}}}}};
    const std::string longText(300, 'x');
    show(editorPID, "md.obsidian", "Obsidian", "Vault", {longText});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(stored(0).textSource, TextSource::ocr()) << "no accessibility read while OCR may run";
    EXPECT_EQ(textOf(0), "Recognised words here");

    // On battery without OCR: the accessibility text, and recognition queued whatever its length.
    recorder->updatePower({true, 0.8, false, 0});
    tickWith(picture({{8, 0}, {17, 0}, {26, 0}}));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(stored(1).textSource, TextSource::accessibility());
    EXPECT_EQ(stored(1).ocrState, OCRState::queued);
    EXPECT_EQ(recognizer.calls, 1);
}

TEST_F(RecorderCaptureTest, LongAccessibleTextNeedsNoRecognition) {
    show(editorPID, editor, "Editor", "Essay", {std::string(250, 'y')});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(stored(0).ocrState, OCRState::notNeeded);
    EXPECT_EQ(recognizer.calls, 0);
}

TEST_F(RecorderCaptureTest, WhatATableWithholdsIsReadFromThePictureWithoutAskingForIt) {
    // LibreOffice Calc: text enough around its sheet, whose billions of cells are made only when
    // asked for.
    recognizer.observations = {{Rect{0.1, 0.5, 0.5, 0.1}, {{"typed word", 0.9, {}}}}};
    const AccessibleElement window = show(editorPID, "libreoffice-calc", "Calc", "Sheet", {longDraft});
    FakeAccessibleNode sheet{AccessibleRole::table};
    sheet.managesDescendants = true;
    sheet.reportedChildCount = 17'179'869'184;
    const AccessibleElement table = accessibility.add(sheet, window);
    addText(table, "cell never asked for");
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(accessibility.at(table).listings, 0);
    EXPECT_EQ(stored(0).textSource, (TextSource{TextSource::accessibility(), TextSource::ocr()}));
    EXPECT_NE(textOf(0).find("typed word"), std::string::npos);
    EXPECT_EQ(textOf(0).find("cell never asked for"), std::string::npos);
}

TEST_F(RecorderCaptureTest, ABrowsersWindowIsRecognisedOnlyWhereItShowsItsPage) {
    // The window lies at (100, 100, 800, 600); its tab strip and address bar take the top 80 points.
    const struct {
        const char* name;
        std::optional<Rect> page;
        bool showing;
        std::optional<ostrel::RelativeRect> region;
    } cases[] = {
        {"the page's extents", Rect{100, 180, 800, 520}, true,
         ostrel::RelativeRect{100.0 / 1920, 180.0 / 1080, 800.0 / 1920, 520.0 / 1080}},
        {"clipped to the window", Rect{0, 180, 1920, 900}, true,
         ostrel::RelativeRect{100.0 / 1920, 180.0 / 1080, 800.0 / 1920, 520.0 / 1080}},
        {"no page shown: nothing is recognised", Rect{100, 180, 800, 520}, false, std::nullopt},
        {"too small to be read alone: nothing is recognised", Rect{100, 180, 800, 20}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        saved.clear();
        SetUp();
        recognizer.calls = 0;
        recognizer.observations = {{Rect{0.1, 0.5, 0.5, 0.1}, {{"Ferries run late", 0.9, {}}}}};
        const AccessibleElement window = show(browserPID, "firefox", "Firefox", "Harbour news", {"Ferries"});
        const AccessibleElement page = accessibility.at(window).children.front();
        accessibility.at(page).frame = c.page;
        accessibility.at(page).showing = c.showing;
        accessibility.at(page).document = "https://harbour.example/";
        deliver(picture());
        ASSERT_TRUE(tickUntilSaved(1));
        EXPECT_EQ(recognizer.calls, c.region ? 1 : 0);
        if (c.region) {
            EXPECT_EQ(stored(0).windowRect, c.region);
            EXPECT_EQ(stored(0).ocrState, OCRState::done);
        } else {
            EXPECT_EQ(stored(0).ocrState, OCRState::notNeeded) << "nor later, from the backlog";
        }
    }
}

// Browsers whose private windows cannot be told apart, recorded at the user's word, that show no web
// document: Links 2 in graphics mode shows no tree at all, NetSurf draws its page itself. Their
// windows are kept, and read from the window's own area.
TEST_F(RecorderCaptureTest, ABrowserRecordedAnywayThatShowsNoDocumentIsKeptWithItsText) {
    const Rect frame{100, 100, 800, 600};
    for (const bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "a tree without a web document" : "no tree at all");
        TearDown();
        saved.clear();
        SetUp();
        const std::string id = tree ? "netsurf-gtk" : "links2";
        RecorderConfig config;
        config.browsersRecordedAnyway = {id};
        recorder->applyConfig(config);
        platform::RunningApplication application{browserPID, id, "Browser"};
        application.webBrowser = true;
        application.desktopFileKnown = true;
        workspace.applications[browserPID] = application;
        windowServer.windows = {{61, browserPID, frame, std::nullopt, platform::WindowType::normal, "browser",
                                 "Harbour news", frame}};
        if (tree) {
            FakeAccessibleNode node(AccessibleRole::window);
            node.title = "Harbour news";
            node.frame = frame;
            node.pid = browserPID;
            const AccessibleElement window = accessibility.add(node);
            addText(window, "Back");
            accessibility.windowsByPid[browserPID] = {window};
            accessibility.focusedWindowByPid[browserPID] = window;
        }
        recognizer.observations = {{Rect{0.1, 0.5, 0.5, 0.1}, {{"Ferries run late", 0.9, {}}}}};
        frontmost.update(application);
        deliver(picture());
        ASSERT_TRUE(tickUntilSaved(1)) << "kept at the user's word";
        EXPECT_NE(textOf(0).find("Ferries run late"), std::string::npos);
        EXPECT_EQ(stored(0).windowRect, CaptureGeometry::relativeWindowRect(frame, {0, 0, 1920, 1080}))
            << "the window's own area is read";
    }
}

TEST_F(RecorderCaptureTest, WhileASiteIsExcludedABrowsersWindowsAreStoredWithTheirPagesOnly) {
    // The active window lies at (100, 100, 800, 600), its page below a tab strip and address bar 80
    // points high; another window of the browser, at the lower right, shows a page of its own where
    // nothing tells. Both may be stored, but their tab strips may name an excluded site.
    const struct {
        const char* name;
        std::vector<std::string> excludedSites;
        bool pagesOnly;
    } cases[] = {
        {"a site excluded: their pages only", {"bank.example"}, true},
        {"no site excluded: the windows whole", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        saved.clear();
        savingIssues.clear();
        SetUp();
        RecorderConfig config;
        config.excludedSites = c.excludedSites;
        recorder->applyConfig(config);
        workspace.applications[browserPID] = {browserPID, "firefox", "Firefox"};
        recognizer.observations = {{Rect{0.1, 0.5, 0.5, 0.1}, {{"Ferries run late", 0.9, {}}}}};
        const AccessibleElement window = show(browserPID, "firefox", "Firefox", "Harbour", {"Ferries"});
        accessibility.at(window).document = "https://news.example/harbour";
        accessibility.at(accessibility.at(window).children.front()).frame = Rect{100, 180, 800, 520};
        FakeAccessibleNode otherNode(AccessibleRole::window);
        otherNode.title = "Tides";
        otherNode.frame = Rect{1000, 500, 800, 500};
        otherNode.document = "https://news.example/tides";
        const AccessibleElement other = accessibility.add(otherNode);
        accessibility.add({AccessibleRole::webArea}, other);
        accessibility.windowsByPid[browserPID] = {window, other};
        platform::WindowServerWindow front{
            1,         browserPID, Rect{100, 100, 800, 600}, std::nullopt, platform::WindowType::normal,
            "firefox", "Harbour"};
        front.active = true;
        windowServer.windows = {
            {2, browserPID, otherNode.frame, std::nullopt, platform::WindowType::normal, "firefox", "Tides"},
            front};
        deliver(picture());
        for (int i = 0; i < 4 && saved.empty(); ++i) {
            tickWith(picture({{i, 10}}), 3, 0.5);
        }
        ASSERT_EQ(saved.size(), 1u);
        const std::optional<QImage> kept = storedPicture(0);
        ASSERT_TRUE(kept);
        // In the 90 x 80 picture the tab strip is at y 7 to 13, the page below it, the other window from
        // (47, 37).
        const int blank = ostrel::FrameMasker::fillPixel[0];
        EXPECT_EQ(qBlue(kept->pixel(20, 11)), c.pagesOnly ? blank : 100) << "the tab strip";
        EXPECT_EQ(qBlue(kept->pixel(70, 60)), c.pagesOnly ? blank : 100) << "the other window";
        EXPECT_EQ(qBlue(kept->pixel(20, 40)), 100) << "the page";
        EXPECT_EQ(qBlue(kept->pixel(70, 20)), 100) << "beside the windows";

        // The page is read as before, and the status tells nothing of it.
        EXPECT_NE(textOf(0).find("Ferries run late"), std::string::npos);
        EXPECT_EQ(stored(0).windowRect,
                  (ostrel::RelativeRect{100.0 / 1920, 180.0 / 1080, 800.0 / 1920, 520.0 / 1080}));
        ASSERT_TRUE(recognizer.lastImage);
        EXPECT_EQ(recognizer.lastImage->row(40)[4 * 20], 100);
        EXPECT_TRUE(savingIssues.empty());
    }
}

TEST_F(RecorderCaptureTest, APictureNoSegmentTookIsKeptWithoutOne) {
    recorder->updatePower({true, 0.8, false, 0}); // no OCR now: it would be queued
    videoFiles.failCreate(platform::MediaError(platform::MediaError::Kind::other, "no encoder"));
    show(editorPID, editor, "Editor", "Draft", {"Text"});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    const ostrel::FrameRecord frame = stored(0);
    EXPECT_EQ(frame.imageState, ostrel::ImageState::none);
    EXPECT_FALSE(frame.segmentID);
    EXPECT_EQ(frame.ocrState, OCRState::notNeeded) << "no picture to recognise later";
}

TEST_F(RecorderCaptureTest, WhilePicturesCannotBeStoredNoMomentIsKeptAndTheStatusSaysWhy) {
    videoFiles.setUnavailable("libx265.so.199: cannot open shared object file");
    const AccessibleElement window = show(editorPID, editor, "Editor", "Draft", {"Text"});
    deliver(picture());
    EXPECT_FALSE(tickUntilSaved(1)) << "no moment without its picture";
    EXPECT_EQ(savingIssues, std::vector{SavingIssue::picturesUnavailable}) << "told once";
    EXPECT_EQ(picturesUnavailable,
              std::vector<std::string>{"libx265.so.199: cannot open shared object file"});
    EXPECT_EQ(recognizer.calls, 0);

    // Text-only capture keeps no pictures by design, so it goes on.
    RecorderConfig textOnly;
    textOnly.textOnly = true;
    recorder->applyConfig(textOnly);
    ASSERT_TRUE(eventually([&] { return !timers.live(textOnlyTickInterval).empty(); }));
    addText(window, "Typed while saving text only");
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(stored(0).imageState, ostrel::ImageState::none);
    EXPECT_EQ(savingIssues.back(), SavingIssue::none);

    videoFiles.setUnavailable(std::nullopt);
    const std::size_t streamsMade = capture.streams().size();
    recorder->applyConfig(RecorderConfig{});
    // The stream of text-only capture stops, and a new one starts, on the streams' own queue: the
    // picture goes to the new one, which the recorder takes from there after.
    ASSERT_TRUE(eventually([&] {
        const auto running = capture.runningStreams();
        return capture.streams().size() > streamsMade && running.size() == 1 &&
               running.front() == capture.streams().back();
    }));
    addText(window, "Once pictures can be stored");
    deliver(picture({{8, 0}, {17, 0}}));
    ASSERT_TRUE(eventually([&] {
        clock.advance(1);
        tick();
        return saved.size() >= 2;
    }));
    EXPECT_EQ(stored(1).imageState, ostrel::ImageState::segment);
    EXPECT_EQ(savingIssues.back(), SavingIssue::none);
}

TEST_F(RecorderCaptureTest, RecognitionThatCannotRunIsQueuedNotMarkedDone) {
    recognizer.setUnavailable("libtesseract.so.5: cannot open shared object file");
    show(editorPID, editor, "Editor", "Draft", {"Short text"});
    // The window's frame reaches from 7 to 52 pixels down the picture; its client area starts below
    // the title bar, and a notification lies over its right side.
    platform::SampleRegions regions;
    regions.activeWindow = {{5, 12, 30, 40}};
    deliver(picture(), 0.005, regions);
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(stored(0).imageState, ostrel::ImageState::segment);
    EXPECT_EQ(stored(0).ocrState, OCRState::queued) << "read by the backlog once recognition can run";
    EXPECT_EQ(stored(0).textSource, TextSource::accessibility());
    EXPECT_EQ(recognizer.calls, 0);

    // What the backlog will not read, once the segment is finished: all of the window's rectangle but
    // its own client pixels.
    recorder->suspendCapture().waitForFinished();
    const std::vector<ostrel::FrameRecord> queued =
        hub->readSync([&](ostrel::MemoryStore& store) { return store.ocrBacklog(clock.now() + 1, 10); });
    ASSERT_EQ(queued.size(), 1u);
    const auto covered = [&](double x, double y) {
        return std::any_of(
            queued[0].coveredParts.begin(), queued[0].coveredParts.end(),
            [&](const ostrel::RelativeRect& part) {
                return Rect{part.x, part.y, part.width, part.height}.contains({x / 90, y / 80, 0, 0});
            });
    };
    EXPECT_TRUE(covered(20, 9)) << "the title bar";
    EXPECT_TRUE(covered(40, 30)) << "the notification";
    EXPECT_FALSE(covered(20, 30)) << "the window's own text";
}

TEST_F(RecorderCaptureTest, AFailedInsertPostsNothingCountsNothingAndStillAdvances) {
    show(editorPID, editor, "Editor", "Draft", {longDraft});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    hub->sync([](ostrel::MemoryStore& store) { store.db().execute("DROP TABLE frame_text"); });
    testsupport::LogCapture log;
    tickWith(picture({{8, 0}, {17, 0}, {26, 0}}));
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_TRUE(log.lines().filter("Frame insert failed").size() == 1)
        << log.lines().join("\n").toStdString();
    // The next picture is compared with the one that failed: a repeat of it is skipped.
    tickWith(picture({{8, 0}, {17, 0}, {26, 0}}));
    flushByStopping();
    EXPECT_EQ(statsColumn("frames_saved"), 1);
    EXPECT_EQ(statsColumn("frames_skipped"), 1);
}

TEST_F(RecorderCaptureTest, StatisticsAreWrittenOncePerMinute) {
    show(editorPID, editor, "Editor", "Draft", {"Text"});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    // The recorder was made at uptime 1000 and has not written since.
    clock.setUptime(1000 + 59);
    tick();
    EXPECT_EQ(statsColumn("frames_saved"), 0) << "nothing written before the minute is up";
    clock.setUptime(1000 + 60);
    tick();
    EXPECT_EQ(statsColumn("frames_saved"), 1);
}

// A moment kept in the last minute before midnight counts for its own day, though the minute of
// counting ends on the next.
TEST_F(RecorderCaptureTest, TheMinuteBeforeMidnightIsBookedToItsOwnDay) {
    const std::string firstDay = ostrel::MemoryStore::dayKey(clock.now());
    double toMidnight = 0;
    while (ostrel::MemoryStore::dayKey(clock.now() + toMidnight + 1) == firstDay) {
        toMidnight += 1;
    }
    // Thirty seconds before midnight, on a clock that keeps the same time since the recorder began.
    clock.advance(toMidnight - 30);
    show(editorPID, editor, "Editor", "Draft", {"Text"});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    clock.advance(40); // past midnight, within the minute
    tick();
    clock.advance(60);
    tick();
    const auto booked = hub->readSync([](ostrel::MemoryStore& store) {
        return store.db().query(
            "SELECT day, frames_saved FROM daily_stats", {}, false,
            [](const ostrel::SQLRow& row) { return std::pair(row.text(0).value_or(""), row.int64(1)); });
    });
    EXPECT_EQ(booked, (std::vector<std::pair<std::string, std::int64_t>>{{firstDay, 1}}));
}

TEST_F(RecorderCaptureTest, TheStreamFollowsTheFrontmostWindowToItsDisplay) {
    const AccessibleElement window = show(editorPID, editor, "Editor", "Draft", {"Text"});
    clock.advance(1);
    tick();
    accessibility.at(window).frame = Rect{2000, 100, 800, 600};
    clock.advance(1);
    tick();
    ASSERT_TRUE(eventually([&] {
        const auto running = capture.runningStreams();
        return running.size() == 1 && running[0]->displayID == rightDisplay;
    }));
    clock.advance(1);
    tick();
    drain();
    EXPECT_EQ(capture.streams().size(), 2u) << "reconciled once";

    frontmost.update(std::nullopt);
    clock.advance(1);
    tick();
    EXPECT_TRUE(skips.empty()) << "no frontmost application: the reason stays as it was";
}

// With no application in front (the desktop shown, a clock that takes no focus) nothing is kept, so
// nothing is looked at every second: the ticks rest until an application comes to the front.
TEST_F(RecorderCaptureTest, WithNoApplicationInFrontTheTicksRestUntilOneComes) {
    frontmost.update(std::nullopt);
    for (int i = 0; i < 3; ++i) {
        deliver(picture(), 0.5);
        clock.advance(1);
        tick();
        EXPECT_TRUE(ticksRest()) << "a change " << i;
    }
    EXPECT_TRUE(saved.empty());
    show(editorPID, editor, "Editor", "Draft", {longDraft});
    drain();
    EXPECT_FALSE(ticksRest()) << "an application in front wakes the ticks";
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(stored(0).appBundleID, editor);
}

// Capture is held while moments are deleted. What the screen still shows once the hold ends is what
// the deleted moments held: a click back into the window (input, the window drawn again) keeps none
// of it again, neither its picture nor its lines, until the screen changes.
TEST_F(RecorderCaptureTest, SuspensionFinishesEverySegmentAndWhatWasSeenIsNotKeptAgainAfterIt) {
    show(terminalPID, "xterm", "XTerm", "Terminal", {});
    recognizer.observations = {{Rect{0.05, 0.1, 0.4, 0.04}, {{"$ echo deletedline", 0.9, {}}}}};
    const std::vector<Rect> line = {{48, 54, 144, 14}};
    deliver(screen(line));
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(recorder->openSegmentPaths().size(), 1u);
    videoFiles.finishDelayMilliseconds = 100;
    recorder->suspendCapture().waitForFinished();
    EXPECT_TRUE(recorder->openSegmentPaths().empty());
    EXPECT_TRUE(hub->readSync([](ostrel::MemoryStore& store) { return store.openSegments(); }).empty());
    const std::int64_t deleted = saved.at(0).first.id;
    hub->sync([&](ostrel::MemoryStore& store) { store.deleteFrames({deleted}); });
    tickWith(screen({{48, 54, 144, 14}, {300, 300, 40, 40}}));
    EXPECT_EQ(saved.size(), 1u) << "held: ticks do nothing";
    recorder->resumeCapture();

    userIdle.seconds = 0.2;
    deliver(screen(line), 0.01);
    for (int second = 0; second < 5; ++second) {
        userIdle.seconds = 1.2 + second;
        clock.advance(1);
        tick();
    }
    EXPECT_EQ(saved.size(), 1u) << "the deleted moment's screen, kept again";

    recognizer.observations.push_back({Rect{0.05, 0.15, 0.4, 0.04}, {{"$ echo newline", 0.9, {}}}});
    userIdle.seconds = 2;
    tickWith(screen({line[0], {48, 81, 120, 14}}), 1, 0.004);
    ASSERT_TRUE(tickUntilSaved(2)) << "kept once the screen changes";
    EXPECT_EQ(textOf(1), "$ echo newline") << "the deleted line counts as seen";
}

TEST_F(RecorderCaptureTest, ShutdownFinishesSegmentsAndWritesThePendingCounts) {
    show(editorPID, editor, "Editor", "Draft", {"Text"});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    recorder->shutdown();
    EXPECT_TRUE(hub->readSync([](ostrel::MemoryStore& store) { return store.openSegments(); }).empty());
    EXPECT_EQ(statsColumn("frames_saved"), 1);
    EXPECT_FALSE(capture.runningStreams().empty()) << "streams are left to the end of the process";
}

TEST_F(RecorderCaptureTest, TheFrontmostWindowsPageDecidesWhetherItIsKept) {
    struct Case {
        const char* name;
        std::string bundleID;
        bool readable;
        bool marked;
        std::optional<std::string> document;
        std::vector<std::string> excludedSites;
        SkipReason skip; // none: kept
        // What the desktop says of the application beyond its id.
        bool webBrowser = false;
        bool startedPrivate = false;
    };
    const Case cases[] = {
        {"an ordinary page, kept with its address",
         "firefox",
         true,
         false,
         "https://news.example/today",
         {},
         SkipReason::none()},
        {"a private window found by its marker",
         "firefox",
         true,
         true,
         "https://news.example/",
         {},
         SkipReason::privateWindow()},
        {"an excluded site",
         "firefox",
         true,
         false,
         "https://bank.example/login",
         {"bank.example"},
         SkipReason::excludedSite()},
        {"a page that cannot be read",
         "firefox",
         false,
         false,
         std::nullopt,
         {},
         SkipReason::unverifiedBrowser()},
        // Chromium without a request for its tree: its window, and nothing below that can be read.
        {"a browser that keeps its tree to itself, named so the user can start it anew",
         "chromium",
         true,
         false,
         std::nullopt,
         {},
         SkipReason::unverifiedBrowser("App", "chromium")},
        {"Firefox's interface document is no page address",
         "firefox",
         true,
         false,
         "chrome://browser/content/browser.xhtml",
         {"bank.example"},
         SkipReason::noPageAddress("App", "firefox")},
        {"another application's document on an excluded site",
         editor,
         true,
         false,
         "https://bank.example/statement.pdf",
         {"bank.example"},
         SkipReason::excludedSite()},
        {"another application's document, kept as its address",
         editor,
         true,
         false,
         "/home/me/notes.txt",
         {"bank.example"},
         SkipReason::none()},
        {"a browser no list knows, by its desktop file: its private window",
         "org.example.Surf",
         true,
         true,
         "https://news.example/",
         {},
         SkipReason::privateWindow(),
         true},
        {"a browser started for private browsing marks no window",
         "org.gnome.Epiphany",
         true,
         false,
         "https://news.example/",
         {},
         SkipReason::privateWindow(),
         true,
         true},
        {"the same browser started as usual",
         "org.gnome.Epiphany",
         true,
         false,
         "https://news.example/",
         {},
         SkipReason::none(),
         true},
    };
    for (const Case& c : cases) {
        TearDown();
        skips.clear();
        saved.clear();
        SetUp();
        RecorderConfig config;
        config.excludedSites = c.excludedSites;
        recorder->applyConfig(config);
        const AccessibleElement window = show(editorPID, c.bundleID, "App", "Front page", {"Some words"});
        platform::RunningApplication application{editorPID, c.bundleID, "App"};
        application.webBrowser = c.webBrowser;
        application.startedPrivate = c.startedPrivate;
        frontmost.update(application);
        workspace.applications[editorPID] = application;
        accessibility.at(window).pid = editorPID;
        accessibility.at(window).readable = c.readable;
        accessibility.at(window).document = c.document;
        if (c.bundleID == "chromium") {
            accessibility.at(accessibility.at(window).children.front()).readable = false;
        }
        if (c.marked) {
            FakeAccessibleNode badge;
            badge.title = "Private Browsing";
            accessibility.add(badge, window);
        }
        deliver(picture());
        for (int i = 0; i < 3; ++i) {
            clock.advance(1);
            tick();
        }
        if (c.skip == SkipReason::none()) {
            ASSERT_EQ(saved.size(), 1u) << c.name;
            EXPECT_EQ(stored(0).url, c.document) << c.name;
            EXPECT_TRUE(skips.empty()) << c.name;
        } else {
            EXPECT_TRUE(saved.empty()) << c.name;
            ASSERT_FALSE(skips.empty()) << c.name;
            // The frames were dropped: later ticks pass the checks but find no picture.
            EXPECT_EQ(skips.front(), c.skip) << c.name;
        }
    }
}

TEST_F(RecorderCaptureTest, ABrowserPageWaitsAWhileForItsTextInTheTree) {
    // The browser has named the page, but its tree holds only the address bar yet.
    const auto showNamedPage = [&] {
        const AccessibleElement window = show(editorPID, "firefox", "Firefox", "Harbour news", {});
        accessibility.at(window).children.clear();
        addText(window, "harbour.example/news");
        return window;
    };
    AccessibleElement window = showNamedPage();
    deliverAndTick(3);
    EXPECT_TRUE(saved.empty()) << "kept before the page was in the tree";
    FakeAccessibleNode page{AccessibleRole::webArea};
    page.document = "https://harbour.example/news";
    addText(accessibility.add(page, window), "Ferries run late on Sunday");
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_TRUE(stored(0).textSource.contains(TextSource::accessibility()));
    EXPECT_NE(textOf(0).find("Ferries run late on Sunday"), std::string::npos);

    // A page whose tree never comes is kept all the same, a few seconds late.
    TearDown();
    saved.clear();
    SetUp();
    window = showNamedPage();
    deliver(picture());
    const double shown = clock.uptime();
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_GE(clock.uptime() - shown, Recorder::pageTreeWait);
    EXPECT_EQ(stored(0).url, std::nullopt);
}

TEST_F(RecorderCaptureTest, ABrowserThatIsNotOnTheAccessibilityBusAtAllIsNamedSoTheUserCanStartItAnew) {
    // As Chromium started before the desktop's accessibility was on: a window, and no tree at all.
    frontmost.update(platform::RunningApplication{editorPID, "chromium", "Chromium"});
    deliverAndTick(3);
    EXPECT_TRUE(saved.empty());
    ASSERT_FALSE(skips.empty());
    EXPECT_EQ(skips.front(), SkipReason::unverifiedBrowser("Chromium", "chromium"));
}

// The checks run only when a moment is due; between them the status goes on saying why the window in
// front is not recorded, until another one comes to the front.
TEST_F(RecorderCaptureTest, WhyTheWindowInFrontIsNotRecordedIsSaidUntilAnotherComesToTheFront) {
    frontmost.update(platform::RunningApplication{editorPID, "chromium", "Chromium"});
    deliver(picture());
    for (int i = 0; i < 3; ++i) {
        clock.advance(1);
        tick();
    }
    const std::vector<SkipReason> unverified{SkipReason::unverifiedBrowser("Chromium", "chromium")};
    ASSERT_EQ(skips, unverified);
    for (int i = 0; i < 5; ++i) {
        clock.advance(1);
        tick();
    }
    EXPECT_EQ(skips, unverified) << "no \"Recording\" in between";

    show(editorPID, editor, "Editor", "Draft", {longDraft});
    clock.advance(1);
    tick();
    EXPECT_EQ(skips.back(), SkipReason::none());
}

TEST_F(RecorderCaptureTest, ThePageAfterAnExcludedOneInTheSameTabIsKeptFromItsFirstUnhiddenPicture) {
    RecorderConfig config;
    config.excludedSites = {"bank.example"};
    recorder->applyConfig(config);
    workspace.applications[browserPID] = {browserPID, "firefox", "Firefox"};
    const Rect frame{100, 100, 800, 600};
    const auto openPage = [&](const std::string& title, const std::string& address) {
        const AccessibleElement window = show(browserPID, "firefox", "Firefox", title, {"Page words"});
        accessibility.at(window).document = address;
        accessibility.at(accessibility.at(window).children.front()).frame = Rect{100, 180, 800, 520};
        windowServer.windows = {
            {1, browserPID, frame, std::nullopt, platform::WindowType::normal, "firefox", title}};
    };
    openPage("Bank", "https://bank.example/login");
    deliver(picture());
    for (int i = 0; i < 2; ++i) {
        clock.advance(1);
        tick();
    }
    ASSERT_EQ(skips, std::vector{SkipReason::excludedSite()});

    // The same tab leaves for an allowed page. Its pictures show nothing of it while the stream blanks
    // the window the judge had hidden, so it is judged at the next tick and let through then. A picture
    // taken before that, whatever it shows, is not kept.
    const platform::DisplayFilter hidingThePage = stream().state().filter;
    openPage("Harbour", "https://news.example/harbour");
    clock.advance(1);
    tick();
    EXPECT_EQ(skips.back(), SkipReason::none());
    ASSERT_TRUE(stream().state().filter.allowedWindows);
    EXPECT_EQ(stream().state().filter.allowedWindows->count(1), 1u) << "let through";
    ASSERT_TRUE(hidingThePage.allowedWindows);
    EXPECT_EQ(hidingThePage.allowedWindows->count(1), 0u);
    clock.advance(1);
    stream().deliver({DisplaySample::Status::complete,
                      std::make_shared<ostrel::BGRAImage>(picture({{40, 0}})),
                      std::vector<Rect>{{0, 0, 45, 80}}, std::nullopt, hidingThePage});
    tick();
    EXPECT_TRUE(saved.empty()) << "taken while the window was blanked";

    const ostrel::BGRAImage page = picture({{40, 0}, {41, 0}});
    clock.advance(1);
    deliver(page, 0.01);
    tick();
    ASSERT_EQ(saved.size(), 1u) << "the next picture is the page's moment";
    EXPECT_EQ(stored(0).url, "https://news.example/harbour");
    const std::optional<QImage> kept = storedPicture(0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(qBlue(kept->pixel(41, 45)), 0) << "its page kept unhidden";
    EXPECT_EQ(qBlue(kept->pixel(20, 10)), ostrel::FrameMasker::fillPixel[0])
        << "but for its tab strip, which may name the excluded page";
    flushByStopping();
    EXPECT_EQ(statsColumn("frames_skipped"), 1) << "the excluded page";
}

TEST_F(RecorderCaptureTest, WhatShowsOtherWindowsTitlesIsBlankedWhileAnyHiddenWindowIsOpen) {
    show(editorPID, editor, "Editor", "Draft", {longDraft});
    workspace.applications[browserPID] = {browserPID, "firefox", "Firefox"};
    const platform::WindowServerWindow editorWindow{
        1,        editorPID, Rect{100, 100, 800, 600}, std::nullopt, platform::WindowType::normal,
        "editor", "Draft"};
    windowServer.windows = {editorWindow};
    // A panel along the bottom of the picture, its task names in black and white.
    std::vector<std::pair<int, std::uint8_t>> names;
    for (int cell = 63; cell < 72; ++cell) {
        names.emplace_back(cell, cell % 2 ? 0 : 255);
    }
    const ostrel::BGRAImage screen = picture(names);
    platform::SampleRegions regions;
    regions.titles = {{0, 70, 90, 10}};
    regions.activeWindow = {{5, 7, 38, 45}};
    const auto storedHash = [&](std::size_t index) {
        const std::int64_t id = saved.at(index).first.id;
        return static_cast<std::uint64_t>(hub->readSync([id](ostrel::MemoryStore& store) {
            return *store.db().scalarInt("SELECT phash FROM frames WHERE id = " + std::to_string(id));
        }));
    };

    deliver(screen, 0.5, regions);
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(storedHash(0), DisplayCapturer::frameHash(screen.view()))
        << "nothing hidden: the panel is kept";

    // A window of a browser nobody could judge, on no display: its title may still be on the panel.
    windowServer.windows = {editorWindow,
                            {2, browserPID, Rect{5000, 5000, 400, 300}, std::nullopt,
                             platform::WindowType::normal, "firefox", "Cloaked"}};
    deliver(screen, 0.5, regions);
    clock.advance(1);
    tick();
    deliver(screen, 0.5, regions);
    ASSERT_TRUE(tickUntilSaved(2));
    const auto withPanelBlanked = [](const ostrel::BGRAImage& shown) {
        return *ostrel::FrameMasker::mask(shown.view(), {{0, 70.0 / 80, 1, 10.0 / 80}});
    };
    EXPECT_EQ(storedHash(1), DisplayCapturer::frameHash(withPanelBlanked(screen).view()))
        << "the panel is blanked";
    EXPECT_NE(storedHash(1), storedHash(0));

    // Minimised, the hidden window leaves the windows on screen but stays open: the panel still lists
    // it. The editor's page changes, so that a moment is kept.
    windowServer.windows = {editorWindow};
    windowServer.open = std::vector<std::uint32_t>{1, 2};
    names.emplace_back(20, 0);
    const ostrel::BGRAImage edited = picture(names);
    deliver(edited, 0.5, regions);
    ASSERT_TRUE(tickUntilSaved(3));
    EXPECT_EQ(storedHash(2), DisplayCapturer::frameHash(withPanelBlanked(edited).view()))
        << "the panel is blanked while the hidden window is minimised";

    // Closed, it is gone from the panel too.
    windowServer.open = std::vector<std::uint32_t>{1};
    names.emplace_back(21, 0);
    const ostrel::BGRAImage editedAgain = picture(names);
    deliver(editedAgain, 0.5, regions);
    ASSERT_TRUE(tickUntilSaved(4));
    EXPECT_EQ(storedHash(3), DisplayCapturer::frameHash(editedAgain.view()))
        << "the panel is kept once the hidden window is closed";
}

// A list of windows drawn by the window in front (a launcher's own window) names a private one.
class RecorderHiddenTitlesTest : public RecorderCaptureTest {
  protected:
    static constexpr const char* privateTitle = "Harbour tender offers — Mozilla Firefox Private Browsing";

    void SetUp() override {
        RecorderCaptureTest::SetUp();
        workspace.applications[browserPID] = {browserPID, "firefox", "Firefox"};
        windowServer.windows = {{1, editorPID, Rect{100, 100, 800, 600}, std::nullopt,
                                 platform::WindowType::normal, "editor", "Windows"},
                                {2, browserPID, Rect{1000, 100, 400, 300}, std::nullopt,
                                 platform::WindowType::normal, "firefox", privateTitle}};
    }

    // Hands over new pictures and ticks, a few times, until a moment is kept.
    bool keptFromNewPictures() {
        const std::size_t before = saved.size();
        for (int i = 0; i < 4 && saved.size() == before; ++i) {
            clock.advance(2);
            deliver(picture({{i, std::uint8_t(20 + 40 * (++shown_ % 5))}}), 0.5);
            tick();
        }
        return saved.size() > before;
    }

  private:
    int shown_ = 0;
};

TEST_F(RecorderHiddenTitlesTest, TextNamingAWindowThatIsNotRecordedKeepsNoMoment) {
    show(editorPID, editor, "Editor", "Windows", {"Notes", "Harbour tender offers"});
    EXPECT_FALSE(keptFromNewPictures()) << "the accessible text names the private window's page";

    // Short accessible text: what recognition reads names it.
    show(editorPID, editor, "Editor", "Windows", {"Notes"});
    recognizer.observations = {{Rect{0.1, 0.5, 0.5, 0.1}, {{"2 firefox Harbour tender offers", 0.9, {}}}}};
    EXPECT_FALSE(keptFromNewPictures()) << "the recognised text names it";
    EXPECT_GT(recognizer.calls, 0);

    recognizer.observations = {{Rect{0.1, 0.5, 0.5, 0.1}, {{"Harbour news", 0.9, {}}}}};
    ASSERT_TRUE(keptFromNewPictures()) << "the same list without the hidden window's title";
    EXPECT_EQ(textOf(0), "Notes\nHarbour news") << "lines of the moments not kept count as new";
}

TEST_F(RecorderHiddenTitlesTest, TheTitlesOfPromptsAndExcludedApplicationsCountWhileTheyAreOpen) {
    RecorderConfig config;
    config.excludedApps.insert("org.example.Vault");
    recorder->applyConfig(config);
    workspace.applications[vaultPID] = {vaultPID, "org.example.Vault", "Vault"};
    windowServer.windows.push_back({3, 900, Rect{300, 300, 400, 200}, std::nullopt,
                                    platform::WindowType::dialog, "ssh-askpass",
                                    "OpenSSH Authentication Passphrase Request"});
    windowServer.windows.push_back({4, vaultPID, Rect{1200, 500, 400, 300}, std::nullopt,
                                    platform::WindowType::normal, "vault", "passwords.kdbx - Vault"});
    show(editorPID, editor, "Editor", "Windows", {"Notes", "OpenSSH Authentication Passphrase Request"});
    EXPECT_FALSE(keptFromNewPictures()) << "a password prompt's title";
    show(editorPID, editor, "Editor", "Windows", {"Notes", "passwords.kdbx"});
    EXPECT_FALSE(keptFromNewPictures()) << "an excluded application's document";

    // Minimised, the excluded application's window is still open.
    windowServer.windows.pop_back();
    windowServer.open = std::vector<std::uint32_t>{1, 2, 3, 4};
    EXPECT_FALSE(keptFromNewPictures()) << "the document of a minimised window";
    windowServer.open = std::vector<std::uint32_t>{1, 2, 3};
    ASSERT_TRUE(keptFromNewPictures()) << "closed, it names nothing that is not recorded";
    EXPECT_EQ(textOf(0), "Notes\npasswords.kdbx");
}

TEST_F(RecorderCaptureTest, RecognitionReadsOnlyTheActiveWindowsOwnPixels) {
    show(editorPID, editor, "Editor", "Draft", {"Short"});
    // The window's rectangle is x 4.7 to 42.2, y 7.4 to 51.9 of the 90 x 80 picture; a switcher lies
    // over its lower part, from y 30.
    platform::SampleRegions regions;
    regions.activeWindow = {{4, 7, 39, 23}};
    deliver(picture(), 0.5, regions);
    ASSERT_TRUE(tickUntilSaved(1));
    ASSERT_TRUE(recognizer.lastImage);
    const auto grey = [&](int x, int y) { return recognizer.lastImage->row(y)[4 * x]; };
    EXPECT_EQ(grey(20, 20), 100) << "the window's own pixels are read";
    EXPECT_EQ(grey(20, 40), ostrel::FrameMasker::fillPixel[0]) << "what lies over it is not";
    EXPECT_EQ(grey(20, 45), ostrel::FrameMasker::fillPixel[0]);
    EXPECT_TRUE(savingIssues.empty()) << "the picture itself keeps the window whole";

    // With nothing said of the window's part, its rectangle is read as it is.
    show(editorPID, editor, "Editor", "Second draft", {"Short"});
    deliver(picture(), 0.5);
    ASSERT_TRUE(tickUntilSaved(2));
    EXPECT_EQ(recognizer.lastImage->row(40)[4 * 20], 100);
}

TEST_F(RecorderCaptureTest, AWindowBlankedWhereItLiesOverAHiddenOneIsToldWhileItLasts) {
    const AccessibleElement window = show(editorPID, editor, "Editor", "Draft", {longDraft});
    platform::SampleRegions regions;
    regions.activeWindow = {{4, 7, 39, 45}};
    // The stream blanked a window behind it whole, through the window's lower part.
    regions.blanked = {{0, 30, 60, 50}};
    deliver(picture(), 0.5, regions);
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(savingIssues.back(), SavingIssue::windowPartlyBlanked);

    // A blank beside it, reaching a few pixels under its edge, takes nothing of its text.
    regions.blanked = {{42, 0, 48, 80}};
    addText(window, "More text");
    deliver(picture({{8, 0}}), 0.5, regions);
    ASSERT_TRUE(tickUntilSaved(2));
    EXPECT_EQ(savingIssues.back(), SavingIssue::none);
}

// Under a compositing manager nothing covers a hidden window, and the judge's mask of it takes the
// active window in front of it too. What the stream put back there from the active window's own
// contents is no hidden window's: the mask leaves it, and only it.
TEST_F(RecorderCaptureTest, WhatTheStreamPutBackOfTheActiveWindowOverAHiddenOneIsKept) {
    RecorderConfig config;
    config.excludedApps.insert("org.example.Vault");
    recorder->applyConfig(config);
    workspace.applications[vaultPID] = {vaultPID, "org.example.Vault", "Vault"};
    show(editorPID, editor, "Editor", "Draft", {longDraft});
    platform::WindowServerWindow editorWindow{
        1,        editorPID, Rect{100, 100, 800, 600}, std::nullopt, platform::WindowType::normal,
        "editor", "Draft"};
    editorWindow.active = true;
    windowServer.windows = {
        editorWindow,
        {2, vaultPID, Rect{0, 0, 1920, 1080}, std::nullopt, platform::WindowType::normal, "vault", "Vault"}};
    // In the 90 x 80 picture the editor is at x 4.7 to 42.2, y 7.4 to 51.9.
    platform::SampleRegions regions;
    regions.activeWindow = {{5, 8, 37, 43}};
    regions.blanked = {{0, 0, 90, 8}, {0, 51, 90, 29}, {0, 8, 5, 43}, {42, 8, 48, 43}};
    const int blank = ostrel::FrameMasker::fillPixel[0];
    for (const auto& [restored, editorShown] :
         {std::pair{std::vector<Rect>{}, false}, std::pair{std::vector<Rect>{{5, 8, 37, 43}}, true}}) {
        SCOPED_TRACE(editorShown ? "put back" : "not put back");
        regions.restored = restored;
        const std::size_t before = saved.size();
        deliver(picture({{int(before), 0}}), 0.5, regions);
        ASSERT_TRUE(tickUntilSaved(before + 1));
        const std::optional<QImage> kept = storedPicture(before);
        ASSERT_TRUE(kept);
        EXPECT_EQ(qBlue(kept->pixel(20, 30)), editorShown ? 100 : blank) << "the editor";
        EXPECT_EQ(qBlue(kept->pixel(70, 60)), blank) << "the vault beside it";
        EXPECT_EQ(savingIssues.empty() || savingIssues.back() == SavingIssue::none, editorShown);
    }
}

TEST_F(RecorderCaptureTest, AnotherDisplayIsKeptWithoutTheFrontmostWindowAndRecognisedWhole) {
    RecorderConfig config;
    config.allDisplays = true;
    recorder->applyConfig(config);
    ASSERT_TRUE(eventually([&] { return capture.runningStreams().size() == 2; }));
    recognizer.observations = {{Rect{0.1, 0.5, 0.5, 0.1}, {{"Departures board", 0.9, {}}}}};
    show(editorPID, editor, "Editor", "Draft", {"Text of the editor"});
    const auto right = capture.runningStreams().at(1);
    ASSERT_EQ(right->displayID, rightDisplay);
    right->deliver({DisplaySample::Status::complete, std::make_shared<ostrel::BGRAImage>(picture()),
                    std::vector<Rect>{{0, 0, 5, 80}}});
    ASSERT_TRUE(tickUntilSaved(1));
    const ostrel::FrameRecord frame = stored(0);
    EXPECT_EQ(frame.displayID, rightDisplay);
    EXPECT_FALSE(frame.appBundleID);
    EXPECT_FALSE(frame.appName);
    EXPECT_FALSE(frame.windowTitle);
    EXPECT_FALSE(frame.url);
    EXPECT_FALSE(frame.windowRect);
    EXPECT_EQ(frame.textSource, TextSource::ocr()) << "no accessibility text of another display";
    EXPECT_FALSE(recognizer.lastRegionOfInterest) << "the whole picture is recognised";
    EXPECT_EQ(textOf(0), "Departures board");
    EXPECT_FALSE(saved[0].second) << "no project";
}

TEST_F(RecorderCaptureTest, AScreenThatKeepsMovingWhileTheUserIsIdleCountsAsMedia) {
    show(editorPID, editor, "Editor", "Draft", {"Text"});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    // Twelve samples, each changing half the screen, within the last 30 s.
    for (int i = 0; i < 12; ++i) {
        clock.advance(1);
        deliver(picture({{8, std::uint8_t(i % 2 ? 0 : 200)}, {17, 0}, {26, 0}}), 0.5);
    }
    userIdle.seconds = 8.01;
    clock.advance(1);
    tick();
    EXPECT_EQ(saved.size(), 1u) << "moving content is kept at most every three minutes";
    userIdle.seconds = 8.0;
    clock.advance(1);
    tick();
    EXPECT_EQ(saved.size(), 2u) << "up to 8 s without input the motion is not looked at";
}

TEST_F(RecorderCaptureTest, WindowsThatKeepComingAndGoingAreKeptAsAContinuouslyChangingScreen) {
    show(editorPID, editor, "Editor", "Draft", {"Text"});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    // A window appears and goes every 20 ms: each tick finds another one in front, never settled.
    std::optional<int> keptAfter;
    for (int second = 1; second <= 200 && !keptAfter; ++second) {
        show(editorPID, editor, "Editor", "Popup " + std::to_string(second), {"Popup"});
        deliver(picture({{second % 72, std::uint8_t(second % 2 ? 0 : 200)}}));
        clock.advance(1);
        tick();
        if (saved.size() > 1) {
            keptAfter = second;
        }
    }
    ASSERT_TRUE(keptAfter) << "no moment for 200 s";
    // 180 s after the windows began to come and go: the rate of a continuously changing screen.
    EXPECT_EQ(*keptAfter, 181);
    EXPECT_EQ(stored(1).windowTitle, "Popup 181");
}

TEST_F(RecorderCaptureTest, ANewImageQualityClosesTheOpenSegment) {
    show(editorPID, editor, "Editor", "Draft", {"Text"});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    ASSERT_EQ(recorder->openSegmentPaths().size(), 1u);
    RecorderConfig config;
    config.imageQuality = ImageQuality::sharp;
    recorder->applyConfig(config);
    EXPECT_TRUE(recorder->openSegmentPaths().empty());
    EXPECT_EQ(capture.streams().size(), 1u) << "the stream stays";
}

TEST_F(RecorderCaptureTest, MomentsThatCannotBeSavedSayWhyUntilSavingWorksAgain) {
    struct Case {
        const char* name;
        testsupport::WriteFailure failure;
        SavingIssue issue;
    };
    const Case cases[] = {
        {"a full disk", testsupport::WriteFailure::diskFull, SavingIssue::diskFull},
        {"a data folder that may not be written", testsupport::WriteFailure::readOnly,
         SavingIssue::notWritable},
    };
    int moment = 0;
    // Each moment is a window of its own with a text long enough to need new room in the file;
    // ticks until the recorder has tried to save it.
    const auto tickWithANewLine = [&] {
        ++moment;
        show(editorPID, editor, "Editor", "Draft " + std::to_string(moment),
             {"Moment " + std::to_string(moment) + " " + std::string(12000, 'x')});
        const std::size_t attempts = saved.size() + savingIssues.size();
        deliver(picture());
        for (int i = 0; i < 10 && saved.size() + savingIssues.size() == attempts; ++i) {
            clock.advance(1);
            tick();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub->sync([&](ostrel::MemoryStore& store) { testsupport::failWrites(store.db(), c.failure); });
        const std::size_t savedBefore = saved.size();
        tickWithANewLine();
        ASSERT_FALSE(savingIssues.empty());
        EXPECT_EQ(savingIssues.back(), c.issue);
        EXPECT_EQ(saved.size(), savedBefore);

        hub->sync([&](ostrel::MemoryStore& store) { testsupport::failWrites(store.db(), std::nullopt); });
        tickWithANewLine();
        EXPECT_EQ(saved.size(), savedBefore + 1) << "saved again once the disk lets it";
        EXPECT_EQ(savingIssues.back(), SavingIssue::none);
    }
    EXPECT_EQ(savingIssues, (std::vector{SavingIssue::diskFull, SavingIssue::none, SavingIssue::notWritable,
                                         SavingIssue::none}))
        << "one report per change";
}

TEST_F(RecorderCaptureTest, PicturesPausedForALowDiskAreToldAndResumeWithSpace) {
    freeBytes = SegmentManager::lowDiskThreshold - 1;
    const AccessibleElement window = show(editorPID, editor, "Editor", "Draft", {"Text"});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(stored(0).imageState, ostrel::ImageState::none) << "the moment is kept without its picture";
    EXPECT_EQ(savingIssues, std::vector{SavingIssue::picturesPausedForLowDisk});
    // Recording that starts again judges afresh, at its next save.
    recorder->setBlock(Recorder::Block::paused, true);
    // The stream has stopped before recording starts again, so the one awaited next is the new one.
    ASSERT_TRUE(eventually([&] { return capture.runningStreams().empty(); }));
    recorder->setBlock(Recorder::Block::paused, false);
    ASSERT_TRUE(eventually([&] { return capture.runningStreams().size() == 1; }));
    EXPECT_EQ(savingIssues.back(), SavingIssue::none);
    addText(window, "More text");
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(2));
    EXPECT_EQ(savingIssues.back(), SavingIssue::picturesPausedForLowDisk);

    freeBytes = SegmentManager::lowDiskThreshold;
    addText(window, "Yet more text");
    tickWith(picture(), SegmentManager::diskCheckInterval + 1);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(stored(2).imageState, ostrel::ImageState::segment);
    EXPECT_EQ(savingIssues.back(), SavingIssue::none);
}

// A segment that cannot be opened or written for any reason (here an encoder that refuses, then a
// segments folder that cannot be written): the moment is kept without its picture, and the status
// says so and why instead of a plain "Recording".
TEST_F(RecorderCaptureTest, PicturesThatCannotBeStoredAreToldWithTheirReason) {
    const AccessibleElement window = show(editorPID, editor, "Editor", "Draft", {"Text"});
    videoFiles.rejectAppends = true;
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(stored(0).imageState, ostrel::ImageState::none);
    EXPECT_EQ(savingIssues, std::vector{SavingIssue::picturesNotSaved});
    EXPECT_EQ(picturesUnavailable, std::vector<std::string>{"the encoder refused the frame"});

    videoFiles.rejectAppends = false;
    videoFiles.failCreate(
        platform::MediaError(platform::MediaError::Kind::unreadable, "the folder cannot be written"));
    addText(window, "More text");
    deliver(picture({{8, 0}}));
    ASSERT_TRUE(tickUntilSaved(2));
    EXPECT_EQ(stored(1).imageState, ostrel::ImageState::none);
    EXPECT_EQ(savingIssues.back(), SavingIssue::picturesNotSaved);
    EXPECT_EQ(picturesUnavailable.back(), "the folder cannot be written");

    videoFiles.failCreate(std::nullopt);
    addText(window, "Yet more text");
    deliver(picture({{8, 0}, {17, 0}}));
    ASSERT_TRUE(tickUntilSaved(3));
    EXPECT_EQ(stored(2).imageState, ostrel::ImageState::segment);
    EXPECT_EQ(savingIssues.back(), SavingIssue::none);
}

// A data folder on a file system of a few megabytes that the test fills, as a real full disk: it
// needs root to mount one, and is skipped, saying so, where it cannot.
class RecorderOnASmallDiskTest : public RecorderCaptureTest {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dataFolder.path());
        if (::mount("tmpfs", dataFolder.path().c_str(), "tmpfs", 0, "size=4m,mode=0700") != 0) {
            GTEST_SKIP() << "a small file system cannot be mounted here (" << std::strerror(errno)
                         << "); the store's own failures are tested without one";
        }
        mounted_ = true;
        freeSpace = SegmentManager::volumeFreeSpace;
        RecorderCaptureTest::SetUp();
    }
    void TearDown() override {
        RecorderCaptureTest::TearDown();
        if (mounted_) {
            ::umount2(dataFolder.path().c_str(), MNT_DETACH);
        }
    }
    // Writes to a file until the file system has no room left.
    void fill(const std::filesystem::path& file) {
        const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        const std::string block(4096, 'f');
        while (::write(out, block.data(), block.size()) > 0) {
        }
        ::close(out);
    }

    bool mounted_ = false;
};

TEST_F(RecorderOnASmallDiskTest, AFullDiskStopsMomentsUntilSpaceIsFreed) {
    const AccessibleElement window = show(editorPID, editor, "Editor", "Draft", {"Text"});
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1));
    EXPECT_EQ(savingIssues.back(), SavingIssue::picturesPausedForLowDisk) << "a few megabytes are low";

    const std::filesystem::path filler = dataFolder.path() / "filler";
    fill(filler);
    addText(window, "Written to a full disk " + std::string(3000, 'x'));
    tickWith(picture());
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_EQ(savingIssues.back(), SavingIssue::diskFull);

    std::filesystem::remove(filler);
    addText(window, "Written once there is room");
    tickWith(picture());
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(savingIssues.back(), SavingIssue::picturesPausedForLowDisk) << "moments are saved again";
    EXPECT_TRUE(
        hub->readSync([](ostrel::MemoryStore& store) { return store.frames(0, 1e12, 10, false); }).size() ==
        2);
}

class RecorderTextOnlyTest : public RecorderCaptureTest {
  protected:
    void SetUp() override {
        RecorderCaptureTest::SetUp();
        RecorderConfig config;
        config.textOnly = true;
        recorder->applyConfig(config);
        ASSERT_TRUE(eventually([&] { return !timers.live(textOnlyTickInterval).empty(); }));
    }
};

TEST_F(RecorderTextOnlyTest, KeepsTextWithoutAPictureUnderItsOwnGate) {
    // policy (balanced, text only): minInterval 2, heartbeat 15.
    const AccessibleElement window = show(editorPID, editor, "Editor", "Draft", {"First words"});
    userIdle.seconds = 0.5;
    tick();
    ASSERT_EQ(saved.size(), 1u) << "a new context without a last capture";
    const ostrel::FrameRecord frame = stored(0);
    EXPECT_EQ(frame.imageState, ostrel::ImageState::none);
    EXPECT_EQ(frame.width, 1920);
    EXPECT_EQ(frame.height, 1080);
    EXPECT_EQ(frame.textSource, TextSource::accessibility());

    struct Step {
        const char* name;
        double advance;
        double idle;
        std::optional<std::string> newText;
        std::optional<std::string> title;
        bool stored;
    };
    const Step steps[] = {
        {"same context, too soon", 2, 3, "More words", std::nullopt, false},
        {"5 s since, 1.5 s idle, input since", 3, 1.5, std::nullopt, std::nullopt, true},
        {"same context, no new line", 6, 2, std::nullopt, std::nullopt, false},
        {"idle longer than the gap: no input since", 6, 7, "Yet more words", std::nullopt, false},
        {"heartbeat", 15, 100, std::nullopt, std::nullopt, true},
        {"another window within 1.5 s", 1, 0, std::nullopt, "Second", false},
        {"another window after 1.5 s", 0.5, 0, std::nullopt, "Second", true},
    };
    std::size_t expected = 1;
    for (const Step& step : steps) {
        clock.advance(step.advance);
        userIdle.seconds = step.idle;
        if (step.newText) {
            addText(window, *step.newText);
        }
        if (step.title) {
            accessibility.at(window).title = *step.title;
        }
        tick();
        expected += step.stored ? 1 : 0;
        EXPECT_EQ(saved.size(), expected) << step.name;
    }
    EXPECT_TRUE(capture.runningStreams().empty()) << "no picture is taken";
}

TEST_F(RecorderTextOnlyTest, TextNamingAWindowThatIsNotRecordedKeepsNoMoment) {
    workspace.applications[browserPID] = {browserPID, "firefox", "Firefox"};
    const platform::WindowServerWindow privateWindow{
        2,
        browserPID,
        Rect{1000, 100, 400, 300},
        std::nullopt,
        platform::WindowType::normal,
        "firefox",
        "Harbour tender offers — Mozilla Firefox Private Browsing"};
    windowServer.windows = {privateWindow};
    show(editorPID, editor, "Editor", "Windows", {"Harbour tender offers"});
    tick();
    EXPECT_TRUE(saved.empty()) << "the accessible text names the private window's page";

    // Closed, it names nothing that is not recorded.
    windowServer.windows = {};
    clock.advance(3);
    tick();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(textOf(0), "Harbour tender offers");
}

TEST_F(RecorderCaptureTest, ABrowserWhosePrivateWindowsCannotBeToldApartIsRecordedOnlyOnceTheUserAllowsIt) {
    const std::string qutebrowser = "org.qutebrowser.qutebrowser";
    platform::RunningApplication application{browserPID, qutebrowser, "qutebrowser"};
    application.webBrowser = true;
    application.desktopFileKnown = true;
    const AccessibleElement window = show(browserPID, qutebrowser, "qutebrowser", "Harbour", {"Page words"});
    accessibility.at(window).document = "https://news.example/harbour";
    frontmost.update(application);
    workspace.applications[browserPID] = application;
    deliverAndTick(3);
    EXPECT_TRUE(saved.empty());
    ASSERT_FALSE(skips.empty());
    EXPECT_EQ(skips.front(), SkipReason::unknownBrowser("qutebrowser", qutebrowser));

    RecorderConfig config;
    config.browsersRecordedAnyway = {qutebrowser};
    recorder->applyConfig(config);
    for (int i = 0; i < 4 && saved.empty(); ++i) {
        tickWith(picture({{i, 10}}), 3, 0.5);
    }
    ASSERT_EQ(saved.size(), 1u) << "recorded at the user's word";
    EXPECT_EQ(stored(0).url, "https://news.example/harbour");
}

TEST_F(RecorderCaptureTest, AProgramThatOnlyEmbedsAWebViewIsNoBrowser) {
    const std::string mail = "org.example.Mail";
    RecorderConfig config;
    config.excludedSites = {"bank.example"};
    recorder->applyConfig(config);
    const AccessibleElement window = show(editorPID, mail, "Mail", "Inbox", {longDraft});
    FakeAccessibleNode message(AccessibleRole::webArea);
    message.document = "https://news.example/letter";
    const AccessibleElement view = accessibility.add(message, window);
    addText(view, "Dear reader");
    platform::RunningApplication application{editorPID, mail, "Mail"};
    application.desktopFileKnown = true;
    frontmost.update(application);
    workspace.applications[editorPID] = application;
    deliver(picture());
    ASSERT_TRUE(tickUntilSaved(1)) << "its page is text like any other";
    EXPECT_TRUE(skips.empty());
    EXPECT_NE(textOf(0).find("Dear reader"), std::string::npos);

    // A page on an excluded site is not kept, as any program's document there.
    accessibility.at(window).document = "https://bank.example/statement";
    for (int i = 0; i < 3; ++i) {
        tickWith(picture({{i, 10}}), 3, 0.5);
    }
    EXPECT_EQ(saved.size(), 1u);
    ASSERT_FALSE(skips.empty());
    EXPECT_EQ(skips.back(), SkipReason::excludedSite());
}

TEST_F(RecorderCaptureTest, ABrowserNoDesktopFileNamesIsHiddenBehindOtherWindowsBeforeItWasEverInFront) {
    // Behind the editor, the window of a program that no desktop file and no list names, showing a
    // page: it was never in front.
    constexpr std::int32_t surfPID = 900;
    constexpr std::uint32_t surfWindow = 52;
    workspace.applications[surfPID] = {surfPID, "surf", "surf"};
    platform::RunningApplication editorApplication{editorPID, editor, "Editor"};
    editorApplication.desktopFileKnown = true;
    workspace.applications[editorPID] = editorApplication;
    FakeAccessibleNode node(AccessibleRole::window);
    node.title = "Cloaked page";
    node.frame = Rect{400, 300, 800, 600};
    const AccessibleElement surf = accessibility.add(node);
    accessibility.add({AccessibleRole::webArea}, surf);
    accessibility.windowsByPid[surfPID] = {surf};
    windowServer.windows = {
        {51, editorPID, Rect{0, 0, 300, 200}, std::nullopt, platform::WindowType::normal, "Editor", "Draft"},
        {surfWindow, surfPID, Rect{400, 300, 800, 600}, std::nullopt, platform::WindowType::normal, "surf",
         "Cloaked page"}};
    show(editorPID, editor, "Editor", "Draft", {longDraft});
    frontmost.update(editorApplication);
    const ostrel::BGRAImage screen = picture({{40, 0}, {41, 200}, {70, 0}});
    deliver(screen);
    for (int i = 0; i < 4 && saved.empty(); ++i) {
        tickWith(screen, 3, 0.5);
    }
    ASSERT_EQ(saved.size(), 1u);
    const std::int64_t id = saved[0].first.id;
    EXPECT_NE(hub->readSync([id](ostrel::MemoryStore& store) {
        return *store.db().scalarInt("SELECT phash FROM frames WHERE id = " + std::to_string(id));
    }),
              static_cast<std::int64_t>(DisplayCapturer::frameHash(screen.view())))
        << "its window is blanked";
}

TEST_F(RecorderCaptureTest, ABrowserWindowKeptAboveTheActiveOneIsJudgedOnItsOwn) {
    workspace.applications[browserPID] = {browserPID, "firefox", "Firefox"};
    const Rect frame{100, 100, 800, 600};
    const AccessibleElement window = show(browserPID, "firefox", "Firefox", "Harbour", {"Page words"});
    accessibility.at(window).document = "https://news.example/harbour";
    platform::WindowServerWindow pictureInPicture{
        1,         browserPID,          Rect{1500, 800, 320, 180}, std::nullopt, platform::WindowType::normal,
        "firefox", "Picture-in-Picture"};
    platform::WindowServerWindow page{
        2, browserPID, frame, std::nullopt, platform::WindowType::normal, "firefox", "Harbour"};
    page.active = true;
    windowServer.windows = {pictureInPicture, page};
    deliver(picture());
    for (int i = 0; i < 4 && saved.empty(); ++i) {
        tickWith(picture({{i, 10}}), 3, 0.5);
    }
    ASSERT_EQ(saved.size(), 1u) << "the active window is the one in front";
    EXPECT_EQ(stored(0).url, "https://news.example/harbour");
}

} // namespace
} // namespace vesperline::testing
