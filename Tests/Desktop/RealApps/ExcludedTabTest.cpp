// Firefox with a tab on an excluded site beside the allowed tab in front: the allowed page is kept,
// read as text, while the excluded page's title, which its tab shows in the tab strip, is in no picture,
// no text and no index.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"

namespace vesperline::desktoptest {
namespace {

using testsupport::FakeModelServer;

class ExcludedTabTest : public RealAppsFixture {};

TEST_F(ExcludedTabTest, AnExcludedTabsTitleIsNotKeptWithTheAllowedTabBesideIt) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(loopbackPages);
    FakeModelServer excludedServer(loopbackPages, QHostAddress("127.0.0.2"));
    const QString allowed = QString::fromStdString(server.url()) + "/allowed.html";
    ASSERT_NO_FATAL_FAILURE(startRecording({"127.0.0.2"}));
    RealPrograms programs(home());
    const double started = now();

    const QString bankTitle = QStringLiteral("%1 Statements — Mozilla Firefox").arg(bankTitleWord);
    programs.firefox(QString::fromStdString(excludedServer.url()) + "/statements.html");
    ASSERT_NE(browserInFront(bankTitle, 60), 0u);
    statusSays("Firefox's excluded tab", "Not recording an excluded website");

    programs.firefoxTab(allowed);
    ASSERT_NE(browserInFront("Harbour Notes — Mozilla Firefox", 60), 0u);
    const auto allowedMoment = [&] {
        return count("SELECT COALESCE(MAX(f.id), 0) FROM frames f JOIN frame_text t ON t.frame_id = f.id "
                     "WHERE f.url = ? AND f.ts > ? AND f.image_state = 1 AND t.body LIKE '%HUMMINGBIRD "
                     "crosses the harbour%'",
                     {ostrel::SQLValue::text(allowed.toStdString()), ostrel::SQLValue::real(started)});
    };
    // The first pictures of the tab may still show the excluded one: a later picture is its moment. The
    // page stands still, so the user selects its text and lets go of it until one is kept.
    std::int64_t moment = 0;
    for (int attempt = 0; attempt < 6 && moment == 0; ++attempt) {
        if (attempt > 0) {
            runTool("xdotool", attempt % 2 ? QStringList{"key", "ctrl+a"}
                                           : QStringList{"mousemove", "--sync", "500", "600", "click", "1"});
        }
        waitUntil([&] { return (moment = allowedMoment()) != 0; }, 10);
    }
    EXPECT_NE(moment, 0) << "the allowed tab's moment, with its picture and its page's text; kept:\n"
                         << momentsOf("firefox-esr");

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    const std::optional<std::string> read = moment != 0 ? lettersInPicture(moment) : std::nullopt;
    ASSERT_TRUE(read) << "the allowed tab's picture";
    EXPECT_NE(read->find("HUMMINGBIRD"), std::string::npos) << "its page in its picture; read:\n" << *read;
    const std::int64_t excludedAddresses = count("SELECT COUNT(*) FROM frames WHERE url LIKE '%127.0.0.2%'");
    EXPECT_EQ(excludedAddresses, 0) << "the excluded tab, in front before the allowed one";
    reportLeaks(static_cast<int>(excludedAddresses), {bankTitleWord}, momentsSince(started));
}

} // namespace
} // namespace vesperline::desktoptest
