// The built application while LibreOffice Calc is in front and the user types into a cell. Calc's
// sheet is a table of some 17 billion cells that it makes only when they are asked for: reading it
// must cost Calc next to nothing, and the word typed is still kept: from the cell under the cursor,
// which Calc names itself, and from the picture.
#include "RealAppsFixture.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>

namespace vesperline::desktoptest {
namespace {

const char* const typedWord = "Quillfeather";

// The resident size of a process in MiB, or 0 once it is gone.
long residentMiB(std::int32_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
        }
    }
    return 0;
}

// Started as the real-program tests start the app, with nothing excluded.
class SpreadsheetReadingTest : public RealAppsFixture {};

TEST_F(SpreadsheetReadingTest, CalcInFrontCostsItNextToNothingAndItsTypedWordIsKept) {
    REQUIRE_DESKTOP_SESSION();
    ASSERT_FALSE(QStandardPaths::findExecutable("localc").isEmpty()) << "run scripts/install-deps";
    startApplication({});
    // Calc offers its tree only when the desktop's accessibility is on as it starts: the app turns it on.
    ASSERT_TRUE(waitUntil([] { return accessibilitySwitch(); }, 30));
    RealPrograms programs(folder.path() / "home");
    // An empty flat OpenDocument sheet, which opens without an import dialog.
    const std::filesystem::path sheet = folder.path() / "notes.fods";
    std::ofstream(sheet) << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>
<table:table table:name="Sheet1"/></office:spreadsheet></office:body></office:document>
)";
    programs.calc(sheet);
    const unsigned long window = windowNamed("notes.fods - LibreOffice Calc", 90);
    ASSERT_NE(window, 0u);
    placeInFront(window, 40, 40, 1200, 800);
    // The window's process is Calc itself; the program started is the script that starts it.
    const std::int32_t calcPid =
        runTool("xdotool", {"getwindowpid", QString::number(window)}).trimmed().toInt();
    ASSERT_GT(calcPid, 0);
    // Keys reach the sheet once Calc itself takes its window as the active one; it drops those typed
    // before, though the window manager has made the window active already.
    ASSERT_TRUE(waitUntil([&] { return accessibility.focusedWindow(calcPid).has_value(); }, 30))
        << "Calc's window turns active";
    // From here, Calc's own start is behind it.
    const long start = residentMiB(calcPid);

    // The word typed into the first cell, and the cell chosen again, as a user looks at what they typed.
    runTool("xdotool", {"type", "--delay", "60", typedWord});
    runTool("xdotool", {"key", "Return"});
    runTool("xdotool", {"key", "Up"});
    // A minute in front, as the user works in it, watched whole: Calc's memory throughout, and the
    // memory of the app for the word, once a second.
    long largest = start;
    bool found = false;
    double lookedAt = 0;
    waitUntil(
        [&] {
            largest = std::max(largest, residentMiB(calcPid));
            if (!found && ostrel::currentTime() - lookedAt >= 1) {
                lookedAt = ostrel::currentTime();
                found = memoryFinds(data(), typedWord);
            }
            return false;
        },
        60);
    std::printf(
        "Calc in front for a minute: %ld MiB at the start, at most %ld MiB (+%ld MiB); typed word %s\n",
        start, largest, largest - start, found ? "found" : "not found");
    EXPECT_GT(residentMiB(calcPid), 0) << "Calc is still running";
    EXPECT_LT(largest - start, 50) << "Calc's memory grew while the app read it";
    EXPECT_TRUE(found || waitUntil([&] { return memoryFinds(data(), typedWord); }, 30))
        << "the word typed into a cell is kept";

    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    EXPECT_TRUE(app.waitForFinished(30000));
}

} // namespace
} // namespace vesperline::desktoptest
