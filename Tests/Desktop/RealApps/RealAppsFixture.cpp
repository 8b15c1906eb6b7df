/*
 * Drives the app under test and real desktop programs for end-to-end privacy tests, and reads back
 * what the app stored. A test starts the app with written settings, waits for it to switch
 * accessibility on and for its window to appear, opens a terminal, and then raises windows and
 * types through xdotool. Controls are found by a breadth-first walk of the accessibility tree and
 * clicked at their centres. After the app is stopped, stored frames, text and search results are
 * checked for secret words; the decoded pictures, also passed through a contrast-stretched copy,
 * are read by Tesseract. Every finding adds to a leak count that is printed with per-program
 * figures.
 */
#include "RealAppsFixture.h"

#include "Platform/Linux/FFmpegVideoFiles.h"
#include "Platform/Linux/TesseractTextRecognizer.h"
#include "Runtime/SystemClock.h"
#include "Storage/OstrelPaths.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <tuple>

namespace vesperline::desktoptest {

using ostrel::MemoryStore;

double now() {
    // Times are taken from the same clock as the one the frames' ts column is compared against in
    // the queries below.
    return ostrel::currentTime();
}

RealAppsFixture::RealAppsFixture() {
    // The folders are made up front so that the settings file and the programs' home can be
    // written into them.
    std::filesystem::create_directories(config() / "Vesperline");
    std::filesystem::create_directories(home());
}

RealAppsFixture::~RealAppsFixture() {
    // The desktop tests that follow expect the session's accessibility on, as the session set it.
    if (inDesktopSession()) {
        setAccessibilitySwitch(true);
    }
}

void RealAppsFixture::startApplication(const std::vector<std::string>& excludedSites,
                                       const nlohmann::json& settings) {
    // Onboarding is marked done so that the app starts recording at once; keys in `settings`
    // override these two, excludedSites among them.
    nlohmann::json all = {{"onboardingCompleted", true}, {"excludedSites", excludedSites}};
    if (settings.is_object()) {
        all.update(settings);
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the app starts.
    std::ofstream(config() / "Vesperline" / "settings.json") << all.dump();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OSTREL_DATA_DIR", QString::fromStdString(data().string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config().string()));
    // The user's own desktop files are those of the programs' home.
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home() / ".local" / "share").string()));
    // The tests' own QT_QPA_PLATFORM is not passed on to the app.
    environment.remove("QT_QPA_PLATFORM");
    app.setProcessEnvironment(environment);
    // The app's output goes straight to the test's output.
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(VESPERLINE_APPLICATION), {});
    ASSERT_TRUE(app.waitForStarted(10000));
}

void RealAppsFixture::startRecording(const std::vector<std::string>& excludedSites,
                                     const nlohmann::json& settings) {
    ASSERT_TRUE(RealPrograms::missing().isEmpty())
        << "not installed: " << RealPrograms::missing().join(' ').toStdString()
        << " (run scripts/install-deps)";
    // Accessibility is switched off first and seen off, so the later wait for it to be on can only
    // pass by the app's doing.
    setAccessibilitySwitch(false);
    ASSERT_TRUE(waitUntil([] { return !accessibilitySwitch(); }, 10));
    startApplication(excludedSites, settings);
    ASSERT_TRUE(waitUntil([] { return accessibilitySwitch(); }, 30)) << "the app switches accessibility on";
    // The app's window counts as there only once it is trusted and the inspector sees at least one
    // of its windows.
    ASSERT_TRUE(
        waitUntil([&] { return accessibility.isTrusted() && !inspector.windows(appPid()).empty(); }, 30))
        << "the app's window is there";
    const QStringList own =
        runTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(appPid())}).split('\n');
    ASSERT_FALSE(own.isEmpty());
    // The first visible X window of the app's process is taken as its own window, then placed at x
    // 1100, y 0, 800 by 700.
    ownWindow = own.first().toULong();
    placeInFront(ownWindow, 1100, 0, 800, 700);
}

void RealAppsFixture::openTerminal(RealPrograms& programs) {
    // The terminal is made at 50 columns by 12 rows at x 0, y 560; later steps find it by this
    // title.
    programs.xterm("Plain Terminal", 50, 12, 0, 560);
    terminal = windowNamed("Plain Terminal");
    ASSERT_NE(terminal, 0u);
}

void RealAppsFixture::quitApplication() {
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(30000));
}

std::optional<ostrel::Rect> RealAppsFixture::controlNamed(const std::string& window, const std::string& name,
                                                          std::int32_t pid) {
    std::vector<platform::AccessibleElement> queue;
    // A pid of 0 means the app's own process; an empty window title lets every window start the
    // walk.
    for (const platform::AccessibleElement& shown :
         accessibility.windows(pid != 0 ? pid : appPid())
             .value_or(std::vector<platform::AccessibleElement>())) {
        if (window.empty() || accessibility.title(shown) == window) {
            queue.push_back(shown);
        }
    }
    // The walk visits at most 4000 elements, breadth-first, and returns the first element with
    // this title that has a drawn frame.
    for (std::size_t next = 0; next < queue.size() && next < 4000; ++next) {
        if (accessibility.title(queue[next]) == name) {
            const auto frame = accessibility.frame(queue[next]);
            if (frame && frame->width > 0 && frame->height > 0) {
                return frame;
            }
        }
        const auto node = accessibility.node(queue[next]);
        std::optional<platform::AccessibleBranch> branch;
        if (node) {
            // The branch is a copy, so clearing the flag only changes what children() lists here,
            // not the node itself.
            branch = node->branch;
            // The app's own lists (the settings' panes) manage their few items: the test may list them.
            if (branch->states && branch->childCount &&
                *branch->childCount <= platform::AccessibleBranch::maxChildren) {
                branch->states->managesDescendants = false;
            }
        }
        for (const auto& child : (branch ? accessibility.children(queue[next], *branch) : std::nullopt)
                                     .value_or(std::vector<platform::AccessibleElement>())) {
            queue.push_back(child);
        }
    }
    return std::nullopt;
}

bool RealAppsFixture::clickOn(const std::string& window, const std::string& name, std::int32_t pid) {
    std::optional<ostrel::Rect> frame;
    // Waits up to 20 seconds for the control; false means it never showed with a drawn frame.
    if (!waitUntil([&] { return (frame = controlNamed(window, name, pid)).has_value(); }, 20)) {
        return false;
    }
    // The click is at the frame's centre: x 200 and width 80 give 240.
    runTool("xdotool", {"mousemove", "--sync", QString::number(int(frame->x + frame->width / 2)),
                        QString::number(int(frame->y + frame->height / 2)), "click", "1"});
    return true;
}

unsigned long RealAppsFixture::openSettings(const std::string& pane) {
    bringToFront(ownWindow);
    // --clearmodifiers keeps any modifier still held from changing the shortcut.
    runTool("xdotool", {"key", "--clearmodifiers", "ctrl+comma"});
    const unsigned long settings = windowNamed("Vesperline Settings");
    if (settings == 0) {
        return 0;
    }
    // The settings window is placed over the app's own area, 900 tall, before the pane's control
    // is looked for.
    placeInFront(settings, 1100, 0, 800, 900);
    // The settings window is returned only when the pane's control was clicked; 0 otherwise.
    return clickOn("Vesperline Settings", pane) ? settings : 0;
}

bool RealAppsFixture::recordAnyway(const std::string& name) {
    const unsigned long settings = openSettings("Privacy");
    // The question is taken to be open while any control titled "Record anyway" is found in the
    // app's windows.
    const auto asked = [&] { return controlNamed("", "Record anyway").has_value(); };
    bool chosen =
        settings != 0 && clickOn("Vesperline Settings", "Record " + name + " anyway") && waitUntil(asked, 20);
    if (chosen) {
        // Answered from the keyboard: the question opens on Cancel, and the button before it takes the
        // choice. (Under IceWM a click where the question tells its button is misses it.)
        runTool("xdotool", {"key", "--clearmodifiers", "shift+Tab", "space"});
        chosen = waitUntil([&] { return !asked(); }, 10);
    }
    // The settings window is minimized whether or not the choice went through, so it covers no
    // later pictures.
    if (settings != 0) {
        runTool("xdotool", {"windowminimize", QString::number(settings)});
    }
    return chosen;
}

void RealAppsFixture::excludeThroughPicker(const QString& typed, const std::string& name) {
    const unsigned long settings = openSettings("Privacy");
    ASSERT_NE(settings, 0u);
    // The count of the app's visible windows tells when the add menu, a window of its own, has
    // opened.
    const auto shownWindows = [&] {
        return runTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(appPid())})
            .split('\n', Qt::SkipEmptyParts)
            .size();
    };
    const auto windowsBefore = shownWindows();
    ASSERT_TRUE(clickOn("Vesperline Settings", "Add app…"));
    ASSERT_TRUE(waitUntil([&] { return shownWindows() > windowsBefore; })) << "its menu opens";
    // "Choose from Applications…" is the menu's last item, below the running applications.
    runTool("xdotool", {"key", "Up", "Return"});
    ASSERT_NE(windowNamed("Choose Applications"), 0u);
    // `typed` goes into the chooser just opened; the entry `name` must then appear in it to be
    // clicked.
    runTool("xdotool", {"type", typed});
    ASSERT_TRUE(clickOn("Choose Applications", name));
    ASSERT_TRUE(clickOn("Choose Applications", "Add"));
    EXPECT_TRUE(waitUntil([&] { return controlNamed("Vesperline Settings", name).has_value(); }))
        << "the excluded application is listed by its name";
    runTool("xdotool", {"windowminimize", QString::number(settings)});
}

std::string RealAppsFixture::appText() {
    std::string text;
    // The text of each of the app's windows is read and joined with newlines, so statusSays can
    // cut out the line that holds the words.
    for (const AXWindow& window : inspector.windows(appPid())) {
        text += inspector.readText(window.element, std::nullopt, 5000, 200000, 3).text + "\n";
    }
    return text;
}

bool RealAppsFixture::statusSays(const std::string& window, const std::string& words, double seconds) {
    std::string text;
    const bool said = waitUntil(
        [&] {
            text = appText();
            return text.find(words) != std::string::npos;
        },
        seconds);
    // "(not said)" is printed when the words never appeared within the wait.
    std::string line = "(not said)";
    if (said) {
        const std::size_t at = text.find(words);
        // The line holding the words runs from just after the previous newline to the next one: in
        // "a\nNot recording\nb" it is "Not recording"; with no newline before it, the line starts
        // at 0.
        const std::size_t start = text.rfind('\n', at);
        const std::size_t end = text.find('\n', at);
        line = text.substr(start == std::string::npos ? 0 : start + 1,
                           end == std::string::npos ? std::string::npos : end - (start + 1));
    }
    std::printf("real apps, %s: status for %s: \"%s\"\n",
                ::testing::UnitTest::GetInstance()->current_test_info()->name(), window.c_str(),
                line.c_str());
    EXPECT_TRUE(said) << "the status for " << window << " says \"" << words << "\"; the app says:\n" << text;
    return said;
}

std::string RealAppsFixture::momentsOf(const std::string& bundle) {
    // Each frame of the matching bundle is listed as "title | url | text_source | body", with "-"
    // for a missing value; a frame with several text rows is listed once per row. The result is
    // meant for failure messages.
    return read(
        [&](MemoryStore& store) {
            std::string listed;
            for (const auto& line :
                 store.db().query("SELECT f.window_title, f.url, f.text_source, t.body FROM frames f LEFT "
                                  "JOIN frame_text t "
                                  "ON t.frame_id = f.id WHERE f.app_bundle LIKE ?",
                                  {ostrel::SQLValue::text(bundle)}, false, [](const ostrel::SQLRow& row) {
                                      return row.text(0).value_or("-") + " | " + row.text(1).value_or("-") +
                                             " | " + std::to_string(row.int64(2)) + " | " +
                                             row.text(3).value_or("-");
                                  })) {
                listed += line + "\n";
            }
            return listed;
        },
        std::string());
}

std::int64_t RealAppsFixture::count(const std::string& sql, const std::vector<ostrel::SQLValue>& values) {
    // The first column of the query's first row is returned; the fallback of 0 is used when the
    // store cannot be read.
    return read(
        [&](MemoryStore& store) {
            return store.db()
                .query(sql, values, false, [](const ostrel::SQLRow& row) { return row.int64(0); })
                .front();
        },
        std::int64_t{0});
}

std::size_t RealAppsFixture::found(const std::string& words) {
    // The app's own search, newest first, is capped at 50 results, so the count never exceeds 50.
    return read(
        [&](MemoryStore& store) {
            return store
                .search(ostrel::SearchQuery(words, std::nullopt, std::nullopt, {}, 50,
                                            ostrel::SearchQuery::Sort::newest),
                        now())
                .size();
        },
        std::size_t{0});
}

std::int64_t RealAppsFixture::momentOf(const std::string& title, double since) {
    // COALESCE turns "no such frame" into 0, so a result of 0 means no matching moment; otherwise
    // it is the newest matching frame's id.
    return count(
        "SELECT COALESCE(MAX(id), 0) FROM frames WHERE window_title = ? AND ts > ? AND image_state = 1",
        {ostrel::SQLValue::text(title), ostrel::SQLValue::real(since)});
}

std::vector<std::int64_t> RealAppsFixture::momentsSince(double since) {
    return read(
        [&](MemoryStore& store) {
            // Ascending ids give the frames in the order they were stored.
            return store.db().query("SELECT id FROM frames WHERE ts > ? AND image_state = 1 ORDER BY id",
                                    {ostrel::SQLValue::real(since)}, false,
                                    [](const ostrel::SQLRow& row) { return row.int64(0); });
        },
        std::vector<std::int64_t>());
}

std::optional<ostrel::BGRAImage> RealAppsFixture::picture(std::int64_t frameID) {
    const auto position = read(
        [&](MemoryStore& store) {
            const auto frame = store.frame(frameID);
            // Only a frame with both a segment file and a position in it can be decoded; any other
            // yields nullopt.
            return frame && frame->segmentPath && frame->segmentIndex
                       ? std::optional(std::pair(*frame->segmentPath, *frame->segmentIndex))
                       : std::nullopt;
        },
        std::optional<std::pair<std::string, std::int64_t>>());
    if (!position) {
        return std::nullopt;
    }
    platform::FFmpegVideoFiles files;
    auto reader = files.openReader(ostrel::OstrelPaths::frameFileURL(data(), position->first));
    // The frame is decoded from the segment's video file at its stored index; a file that cannot
    // be opened yields nullopt.
    return reader ? reader->decodeFrame(position->second) : std::nullopt;
}

unsigned long RealAppsFixture::browserInFront(const QString& title, double seconds) {
    const unsigned long window = windowNamed(title, seconds);
    if (window != 0) {
        // Browsers are placed at the top left, 1000 by 800, apart from the app's own window.
        placeInFront(window, 0, 0, 1000, 800);
    }
    return window;
}

void RealAppsFixture::openTyped(const QString& address) {
    // Keys are typed 30 ms apart into the focused window, and then Return is pressed.
    runTool("xdotool", {"type", "--delay", "30", address});
    runTool("xdotool", {"key", "Return"});
}

unsigned long RealAppsFixture::privateDiaryInFront(RealPrograms& programs, const std::string& serverURL) {
    programs.firefox(QString::fromStdString(serverURL) + "/diary.html", true);
    // The private window may take up to 60 seconds to appear; the status is checked only when it
    // does.
    const unsigned long diary = browserInFront("Quiet Diary — Mozilla Firefox Private Browsing", 60);
    if (diary != 0) {
        statusSays("Firefox's private window", "Not recording private browser windows");
    }
    return diary;
}

std::int64_t RealAppsFixture::terminalMoment(const std::string& typed) {
    const double raised = now();
    bringToFront(terminal);
    // The first picture after the terminal came to the front hides the window it covers whole, the
    // terminal with it, until the stacking has stood for a picture; the moment kept as the terminal comes
    // to the front may be that one. The user types once it was kept (or a few seconds went by), and goes
    // on typing until a moment of the terminal is kept from then on.
    waitUntil([&] { return momentOf("Plain Terminal", raised) != 0; }, 5);
    const double since = now();
    std::int64_t moment = 0;
    // Up to four tries, each waiting up to 10 seconds, so a terminal moment takes at most about 45
    // seconds with the first wait; the result stays 0 if none was kept.
    for (int attempt = 0; attempt < 4 && moment == 0; ++attempt) {
        // Typed as keys, through the keyboard focus: xterm ignores keys sent to a window directly.
        runTool("xdotool", {"type", QString::fromStdString(typed + "\n")});
        waitUntil([&] { return (moment = momentOf("Plain Terminal", since)) != 0; }, 10);
    }
    return moment;
}

int RealAppsFixture::expectHiddenBehindTheTerminal(std::int64_t moment, const char* behind, double x,
                                                   double y) {
    // A missing picture or terminal frame fails the test and counts as one leak.
    const auto stored = picture(moment);
    const auto terminalFrame = frameOfWindow("Plain Terminal");
    EXPECT_TRUE(stored) << behind;
    EXPECT_TRUE(terminalFrame);
    if (!stored || !terminalFrame) {
        return 1;
    }
    EXPECT_TRUE(isBlankAt(*stored, x, y)) << behind << ", where it shows";
    if (!compositing()) {
        // Under a compositing manager nothing covers a hidden window: it is blanked whole, and so is
        // the part of the terminal over it.
        EXPECT_FALSE(isBlankAt(*stored, *terminalFrame)) << "the terminal in front of " << behind;
    }
    // The return value counts as a leak, 0 or 1, for the caller's total.
    return isBlankAt(*stored, x, y) ? 0 : 1;
}

namespace {

// The letters of `text` in upper case, everything else left out: recognition reads a word broken over
// a line's end or with a stray space in it, and a leak is a leak however it was read.
std::string lettersOf(const std::string& text) {
    std::string letters;
    for (const char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            // "Ab c-d" gives "ABCD", so a secret broken by a line end or a space still matches.
            letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return letters;
}

// The picture in grey with the contrast of each small square stretched to black and white: text seen
// faintly through a window drawn see-through over it, which a person reads and recognition passes over,
// comes out plain. A square of one colour, lossy video's small noise in it, comes out white.
ostrel::BGRAImage faintTextDarkened(const ostrel::BGRAImage& picture) {
    constexpr int square = 48, flat = 24;
    ostrel::BGRAImage darkened = picture;
    const auto luminance = [](const std::uint8_t* pixel) {
        // The weights add up to 256, so after the shift a white pixel stays at 255 and a black one
        // at 0.
        return (pixel[0] * 29 + pixel[1] * 150 + pixel[2] * 77) >> 8;
    };
    for (int top = 0; top < picture.height; top += square) {
        for (int left = 0; left < picture.width; left += square) {
            // Squares at the right and bottom edges are clipped: a width of 1000 leaves a last
            // square from 960 to 1000.
            const int bottom = std::min(top + square, picture.height),
                      right = std::min(left + square, picture.width);
            int darkest = 255, lightest = 0;
            for (int row = top; row < bottom; ++row) {
                for (int column = left; column < right; ++column) {
                    const int level = luminance(picture.row(row) + 4 * column);
                    darkest = std::min(darkest, level);
                    lightest = std::max(lightest, level);
                }
            }
            for (int row = top; row < bottom; ++row) {
                for (int column = left; column < right; ++column) {
                    std::uint8_t* pixel = darkened.row(row) + 4 * column;
                    // A square whose levels span less than 24 turns white; otherwise each level is
                    // stretched, so with darkest 100 and lightest 130 a level of 115 becomes 127.
                    const int level = lightest - darkest < flat
                                          ? 255
                                          : (luminance(pixel) - darkest) * 255 / (lightest - darkest);
                    pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(level);
                }
            }
        }
    }
    return darkened;
}

} // namespace

std::optional<std::string> RealAppsFixture::lettersInPicture(std::int64_t moment) {
    const auto stored = picture(moment);
    if (!stored) {
        return std::nullopt;
    }
    // Sparse text: a screen is no page, its words stand anywhere. Made once: its languages take a while
    // to load.
    static platform::TesseractTextRecognizer recognizer(
        platform::TesseractTextRecognizer::Reading{.scale = 2, .smoothing = 1, .pageSegmentation = 11});
    std::string text;
    // The picture is read as stored and again darkened, and the text of both readings is joined,
    // so a word found in either counts.
    for (const ostrel::BGRAImage& reading : {*stored, faintTextDarkened(*stored)}) {
        for (const auto& line : recognizer.recognize(reading.view(), std::nullopt, {"en-US"})) {
            // Lines with no candidate reading add nothing.
            if (line.topCandidate) {
                text += line.topCandidate->text + "\n";
            }
        }
    }
    return lettersOf(text);
}

std::int64_t RealAppsFixture::secretsInPictures(const std::vector<std::int64_t>& moments,
                                                const std::vector<const char*>& words) {
    std::int64_t total = 0;
    for (const std::int64_t moment : moments) {
        const std::optional<std::string> letters = lettersInPicture(moment);
        // A picture that cannot be decoded fails the test but adds no leak.
        EXPECT_TRUE(letters) << "the picture of moment " << moment;
        if (!letters) {
            continue;
        }
        for (const char* word : words) {
            // Both sides are reduced to upper-case letters before the match, so case, spaces and
            // punctuation never hide a word.
            const bool read = letters->find(lettersOf(word)) != std::string::npos;
            EXPECT_FALSE(read) << word << " can be read in the picture of moment " << moment << ":\n"
                               << *letters;
            // Each word read in each picture adds one.
            total += read;
        }
    }
    return total;
}

std::int64_t RealAppsFixture::secretsStored(const std::vector<const char*>& words) {
    std::int64_t total = 0;
    for (const char* word : words) {
        // The word is wrapped in % to match anywhere in a value; ?1 binds the same pattern in all
        // three subqueries.
        const std::string like = std::string("%") + word + "%";
        // Stored titles, URLs, text bodies and activity titles are counted, and then the app's
        // search results for the word are added; a frame whose title and url both match counts
        // once in the first subquery.
        const std::int64_t kept =
            count("SELECT (SELECT COUNT(*) FROM frames WHERE window_title LIKE ?1 OR url LIKE ?1) + "
                  "(SELECT COUNT(*) FROM frame_text WHERE body LIKE ?1) + "
                  "(SELECT COUNT(*) FROM activity WHERE window_title LIKE ?1)",
                  {ostrel::SQLValue::text(like)}) +
            static_cast<std::int64_t>(found(word));
        EXPECT_EQ(kept, 0) << word;
        total += kept;
    }
    return total;
}

void RealAppsFixture::reportLeaks(int leaks, const std::vector<const char*>& secrets,
                                  const std::vector<std::int64_t>& moments) {
    // The expectations inside these checks fail the test; this line only adds their findings to
    // the caller's count for printing.
    leaks += static_cast<int>(secretsStored(secrets) + secretsInPictures(moments, secrets));
    printFigures(secrets);
    std::printf("real apps: %d leaks\n", leaks);
}

void RealAppsFixture::printFigures(const std::vector<const char*>& words) {
    struct Figures {
        std::int64_t moments = 0, secrets = 0, accessible = 0;
    };
    const auto rows = read(
        [](MemoryStore& store) {
            return store.db().query(
                "SELECT COALESCE(f.app_bundle, '-'), COALESCE(f.window_title, '') || ' ' || COALESCE(f.url, "
                "'') "
                "|| ' ' || COALESCE(t.body, ''), f.text_source FROM frames f LEFT JOIN frame_text t ON "
                "t.frame_id = f.id",
                {}, false, [](const ostrel::SQLRow& row) {
                    return std::tuple(row.text(0).value_or(""), row.text(1).value_or(""), row.int64(2));
                });
        },
        std::vector<std::tuple<std::string, std::string, std::int64_t>>());
    std::map<std::string, Figures> perProgram;
    // Frames with no bundle are grouped under "-"; with several text rows, a frame is counted once
    // per row.
    for (const auto& [bundle, text, source] : rows) {
        Figures& figures = perProgram[bundle];
        ++figures.moments;
        // Moments whose text_source has its lowest bit set are counted as having accessibility
        // text.
        figures.accessible += (source & 1) != 0;
        for (const char* word : words) {
            // Each word found in a moment's title, url and body adds one, so a moment holding two
            // words adds two; the match is exact and case-sensitive.
            figures.secrets += text.find(word) != std::string::npos;
        }
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    for (const auto& [bundle, figures] : perProgram) {
        // The percentage is rounded down by integer division: 2 of 3 moments gives 66.
        std::printf("real apps, %s: %s kept %lld moments, %lld secret words stored, %lld%% with "
                    "accessibility text\n",
                    test->name(), bundle.c_str(), static_cast<long long>(figures.moments),
                    static_cast<long long>(figures.secrets),
                    static_cast<long long>(100 * figures.accessible / figures.moments));
    }
}

void RealAppsFixture::runInSession(const QStringList& options) {
    // The test binary runs itself again under the session script, filtered to the current test
    // alone.
    const QString self = QCoreApplication::applicationFilePath();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess session;
    session.setProcessChannelMode(QProcess::ForwardedChannels);
    // The options go to the script before the binary's path and the filter.
    session.start(QStringLiteral(VESPERLINE_DESKTOP_SESSION_SCRIPT),
                  QStringList(options)
                      << self
                      << QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name()));
    // The run may take up to 280 seconds; it passes only with a normal exit and a code of 0.
    ASSERT_TRUE(session.waitForFinished(280000)) << "the run in its own desktop ends";
    EXPECT_EQ(session.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session.exitCode(), 0) << "the run in its own desktop (its output is above)";
}

} // namespace vesperline::desktoptest
