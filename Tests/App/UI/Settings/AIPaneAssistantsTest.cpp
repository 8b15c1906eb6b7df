// The assistants switch of the AI pane, from the click to the separate server's answer.
#include "App/Model/AppModelFixture.h"
#include "Platform/Fake/FakeBrowserAccessibilityLaunch.h"
#include "Platform/Fake/FakeFileViewer.h"
#include "Platform/Fake/FakeInstalledApplications.h"
#include "Platform/Fake/FakeLoginItem.h"
#include "UI/Settings/AIPane.h"
#include "UI/Settings/SettingsContext.h"
#include "UI/Shared/ToggleSwitch.h"

#include <QProcess>

#include <nlohmann/json.hpp>

namespace vesperline::testing {
namespace {

class AIPaneAssistantsTest : public AppModelFixture {
  protected:
    // What the assistants' server answers to one search, run as an assistant's client runs it.
    nlohmann::json askTheServer() {
        QProcess server;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The server inherits the environment, with OSTREL_DATA_DIR set to the same data folder
        // the fixture gives the app.
        environment.insert("OSTREL_DATA_DIR", QString::fromStdString(dataFolder.path().string()));
        server.setProcessEnvironment(environment);
        server.start(VESPERLINE_MCP_PATH, {});
        EXPECT_TRUE(server.waitForStarted());
        server.write(
            R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"search_screen_memory",)"
            R"("arguments":{"query":"anything"}}})"
            "\n");
        // Closing standard input after the single request ends the input, so the wait below
        // depends only on the server answering and exiting.
        server.closeWriteChannel();
        EXPECT_TRUE(server.waitForFinished());
        const QByteArray line = server.readAllStandardOutput().trimmed();
        // With exceptions off, output that is not JSON parses to a discarded value instead of
        // throwing. The is_object check below then fails on it.
        return nlohmann::json::parse(line.toStdString(), nullptr, false);
    }
};

TEST_F(AIPaneAssistantsTest, TurningAssistantsOffReachesTheServerThroughTheStore) {
    defaults->values.insert("mcpEnabled", true);
    AppModel& app = launch();
    // The setting reaches the meta value some time after launch, so it is polled with eventually.
    // The server is asked only once the value reads 1.
    ASSERT_TRUE(eventually([&] { return meta("mcp_enabled") == "1"; }));
    // value with a default treats a reply that has no isError field as a success.
    EXPECT_FALSE(askTheServer()["result"].value("isError", false)) << "allowed: the tool answers";

    platform::FakeLoginItem loginItem;
    platform::FakeBrowserAccessibilityLaunch browserLaunch;
    platform::FakeFileViewer fileViewer;
    platform::FakeInstalledApplications installed;
    // The pane gets the running app's settings and hot keys together with fake platform pieces, so
    // its switch changes the same settings the launched app keeps.
    SettingsContext context({app.settings(), app.hotKeys(), loginItem, fileViewer, installed, workspace,
                             browserLaunch, dataFolder.path(), "/usr/lib/vesperline/vesperline-mcp",
                             "org.vesperline.Vesperline"},
                            {});
    AIPane pane(context);
    pane.show();
    auto* assistants = pane.findChild<ToggleSwitch*>("mcpEnabled");
    ASSERT_TRUE(assistants && assistants->isChecked());
    // A real mouse click at the switch's centre, so the change goes through the widget's own event
    // handling and not a direct setter call.
    QTest::mouseClick(assistants, Qt::LeftButton, {}, assistants->rect().center());
    EXPECT_FALSE(app.settings().mcpEnabled());
    // The setting changes at once, while the meta value follows later and is polled before the
    // server is asked again.
    ASSERT_TRUE(eventually([&] { return meta("mcp_enabled") == "0"; }));

    const nlohmann::json reply = askTheServer();
    ASSERT_TRUE(reply.is_object());
    EXPECT_TRUE(reply["result"]["isError"].get<bool>());
    EXPECT_EQ(reply["result"]["content"][0]["text"].get<std::string>(),
              "Access is turned off. Ask the user to enable it in Vesperline → Settings → AI → \"Allow "
              "assistants like Claude to search my memory\".");
}

} // namespace
} // namespace vesperline::testing
