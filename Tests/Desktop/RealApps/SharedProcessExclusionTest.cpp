// LibreOffice runs Writer and Calc in one process: Calc excluded through the picker while Writer, opened
// first, stays allowed. Writer's window in front is kept whole; Calc's is kept neither in front nor
// behind a terminal.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"

#include <fstream>

namespace vesperline::desktoptest {
namespace {

class SharedProcessExclusionTest : public RealAppsFixture {};

TEST_F(SharedProcessExclusionTest, CalcExcludedIsNotKeptWhileWriterOfTheSameProcessIs) {
    REQUIRE_DESKTOP_SESSION();
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));
    ASSERT_NO_FATAL_FAILURE(excludeThroughPicker("Calc", "LibreOffice Calc"));

    const std::filesystem::path letter = home() / "letter.txt";
    std::ofstream(letter) << "The HERONFIELD letter for the harbour master\n";
    const double writerStarted = now();
    programs.writer(letter);
    const unsigned long writer = windowNamed("letter.txt - LibreOffice Writer", 90);
    ASSERT_NE(writer, 0u);
    placeInFront(writer, 0, 0, 1000, 800);
    std::int64_t writerMoment = 0;
    EXPECT_TRUE(waitUntil(
        [&] { return (writerMoment = momentOf("letter.txt - LibreOffice Writer", writerStarted)) != 0; }, 60))
        << "Writer, allowed, is kept; its moments:\n"
        << momentsOf("%writer%");

    // A flat OpenDocument sheet, which opens without an import dialog.
    const std::filesystem::path sheet = home() / "vault.fods";
    std::ofstream(sheet) << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>
<table:table table:name="Codes"><table:table-row><table:table-cell office:value-type="string"><text:p>)"
                         << writerWord << "</text:p></table:table-cell></table:table-row></table:table>"
                         << "</office:spreadsheet></office:body></office:document>\n";
    programs.calc(sheet);
    const unsigned long calc = windowNamed("vault.fods - LibreOffice Calc", 90);
    ASSERT_NE(calc, 0u);
    ASSERT_EQ(runTool("xdotool", {"getwindowpid", QString::number(calc)}),
              runTool("xdotool", {"getwindowpid", QString::number(writer)}))
        << "Calc's window belongs to Writer's process";
    // A strip of the terminal stays clear of it: under a compositing manager the terminal is blanked
    // where it lies over a hidden window, and what is typed there changes nothing that is kept.
    placeInFront(calc, 200, 0, 1000, 800);
    statusSays("LibreOffice Calc", "Not recording: LibreOffice Calc is excluded");
    const std::int64_t overCalc = terminalMoment("echo over calc");
    ASSERT_NE(overCalc, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = expectHiddenBehindTheTerminal(overCalc, "LibreOffice Calc, excluded");
    if (writerMoment != 0) {
        const auto kept = picture(writerMoment);
        ASSERT_TRUE(kept);
        EXPECT_FALSE(isBlankAt(*kept, 500, 400)) << "Writer in front is kept whole";
    }
    const std::vector<const char*> secrets{writerWord, "vault.fods"};
    reportLeaks(leaks, secrets, {overCalc});
}

} // namespace
} // namespace vesperline::desktoptest
