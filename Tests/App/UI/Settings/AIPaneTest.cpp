/*
 * Tests the texts that tell an assistant's client how to start the memory server, and the AI
 * settings pane that shows them. ClientConfiguration's static helpers turn a server path into a
 * shell command line and a JSON entry, and find the server beside the program or in the build
 * folders. The run tests execute those texts against a folder whose name has a space, a quote and
 * a dollar sign. The pane tests build an AIPane on SettingsFixture's context and store, drive its
 * switches, copy buttons and model fields, and count the store's writes to show that only user
 * changes are stored. The picture tests save views of the whole settings window on the AI tab.
 */
#include "UI/Settings/AIPane.h"

#include "SettingsFixture.h"
#include "Support/TemporaryDirectory.h"
#include "Support/ViewPictures.h"
#include "UI/Settings/ClientConfiguration.h"
#include "UI/Settings/ConfigurationBlock.h"
#include "UI/Settings/SettingsSelection.h"
#include "UI/Settings/SettingsWindow.h"
#include "UI/Settings/SymbolText.h"
#include "UI/Shared/SymbolLabel.h"
#include "UI/Shared/ToggleSwitch.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextEdit>

#include <nlohmann/json.hpp>

#include <fstream>

namespace vesperline {
namespace {

namespace fs = std::filesystem;

// The first two paths come out unchanged inside double quotes, non-ASCII letters and spaces
// included. The third shows that the two escapings differ: the command line escapes the quote,
// dollar, backtick and backslash for a shell, giving \$HOME and \`id\`, while the JSON entry
// escapes only the quote and the backslash and leaves $HOME and `id` as they are.
TEST(ClientConfigurationTest, OrdinaryPathsComeOutAsTheyAreAndOthersQuotedForWhereTheyLand) {
    const struct {
        const char* path;
        const char* command;
        const char* entry;
    } cases[] = {
        {"/usr/lib/vesperline/vesperline-mcp",
         R"(claude mcp add vesperline -- "/usr/lib/vesperline/vesperline-mcp")",
         R"("vesperline": { "command": "/usr/lib/vesperline/vesperline-mcp" })"},
        {"/home/ayşe/My Apps/vesperline-mcp",
         R"(claude mcp add vesperline -- "/home/ayşe/My Apps/vesperline-mcp")",
         R"("vesperline": { "command": "/home/ayşe/My Apps/vesperline-mcp" })"},
        {R"(/opt/a "b" $HOME `id` c\d/vesperline-mcp)",
         R"(claude mcp add vesperline -- "/opt/a \"b\" \$HOME \`id\` c\\d/vesperline-mcp")",
         R"("vesperline": { "command": "/opt/a \"b\" $HOME `id` c\\d/vesperline-mcp" })"},
    };
    for (const auto& testCase : cases) {
        // SCOPED_TRACE tags any failure in this iteration with the path under test.
        SCOPED_TRACE(testCase.path);
        EXPECT_EQ(ClientConfiguration::commandLine(testCase.path), QString::fromUtf8(testCase.command));
        EXPECT_EQ(ClientConfiguration::serverEntry(testCase.path), QString::fromUtf8(testCase.entry));
    }
}

// With program at root/App, the path beside the program comes back even when neither file exists.
// Once root/MCPServer/vesperline-mcp exists, that one is returned. Once a file also exists beside
// the program, the program's own folder wins again.
TEST(ClientConfigurationTest, TheServerIsBesideTheProgramElseInTheBuildFoldersServerFolder) {
    testsupport::TemporaryDirectory root;
    const fs::path program = root.path() / "App";
    fs::create_directories(program);
    EXPECT_EQ(ClientConfiguration::serverBeside(program), program / "vesperline-mcp")
        << "neither: where it belongs";
    fs::create_directories(root.path() / "MCPServer");
    // The file is created empty: the test changes only which files exist.
    std::ofstream(root.path() / "MCPServer" / "vesperline-mcp") << "";
    EXPECT_EQ(ClientConfiguration::serverBeside(program), root.path() / "MCPServer" / "vesperline-mcp");
    std::ofstream(program / "vesperline-mcp") << "";
    EXPECT_EQ(ClientConfiguration::serverBeside(program), program / "vesperline-mcp");
}

// A server in a folder whose name has a space, a quote and a dollar sign: the copied texts must
// still run exactly that file, through a client's JSON and through a shell.
class ClientConfigurationRunTest : public ::testing::Test {
  protected:
    ClientConfigurationRunTest() {
        fs::create_directories(folder);
        // The server script writes a ran marker into its own folder, found through dirname of $0,
        // so only a run of exactly this file leaves folder/ran.
        writeScript(server, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran\"\n");
        // A decoy where an unquoted or expanded path would lead.
        writeScript(root.path() / "vesperline-mcp", "#!/bin/sh\necho decoy > \"$(dirname \"$0\")/decoy\"\n");
        // The client: `claude mcp add vesperline -- <server>` starts the server it is given.
        fs::create_directories(root.path() / "bin");
        writeScript(root.path() / "bin" / "claude", "#!/bin/sh\nexec \"$5\"\n");
    }
    static void writeScript(const fs::path& file, const std::string& text) {
        std::ofstream(file) << text;
        // owner_all replaces the file's permissions with read, write and execute for the owner, so
        // each script can be run.
        fs::permissions(file, fs::perms::owner_all);
    }
    // True only when the real server left its marker and the decoy did not run. Reaching the decoy
    // fails the check even if the server also ran.
    bool ran() const { return fs::exists(folder / "ran") && !fs::exists(root.path() / "decoy"); }

    testsupport::TemporaryDirectory root;
    // The folder name holds a space, two double quotes and $HOME, and each of these breaks a path
    // that is left unquoted or escaped wrongly.
    fs::path folder = root.path() / "my \"odd\" $HOME folder";
    fs::path server = folder / "vesperline-mcp";
};

TEST_F(ClientConfigurationRunTest, TheEntryParsesAsJSONAndNamesTheServer) {
    const QString entry = ClientConfiguration::serverEntry(server);
    // The entry is a key and value without braces, so wrapping it in braces must give a whole JSON
    // object.
    const auto json = nlohmann::json::parse("{" + entry.toStdString() + "}");
    const std::string command = json.at("vesperline").at("command").get<std::string>();
    EXPECT_EQ(command, server.string());
    // QProcess::execute starts the program directly, with no shell, and returns its exit code.
    // Exit code 0 shows the parsed command names a runnable file.
    EXPECT_EQ(QProcess::execute(QString::fromStdString(command), {}), 0);
    EXPECT_TRUE(ran());
}

TEST_F(ClientConfigurationRunTest, TheCommandRunsTheServerThroughAShell) {
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", QString::fromStdString((root.path() / "bin").string()) + ":/usr/bin:/bin");
    environment.insert("HOME", QString::fromStdString(root.path().string()));
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(QString::fromStdString(root.path().string()));
    // sh -c interprets the copied command line, so its quoting and escapes decide which file runs.
    shell.start("/bin/sh", {"-c", ClientConfiguration::commandLine(server)});
    ASSERT_TRUE(shell.waitForFinished());
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_TRUE(ran());
}

class AIPaneTest : public SettingsFixture {
  protected:
    // The pane is shown at a fixed size, because a child's isVisible stays false until its window
    // is shown.
    std::unique_ptr<AIPane> makePane() {
        auto pane = std::make_unique<AIPane>(context());
        pane->resize(540, 480);
        pane->show();
        return pane;
    }
    // Each configuration block is a named child that holds a QTextEdit named configurationText and
    // a QPushButton named copy. These helpers read and press those inside one block.
    static QString blockText(const QWidget& pane, const char* block) {
        return child<QTextEdit>(*child(pane, block), "configurationText")->toPlainText();
    }
    static QString button(const QWidget& pane, const char* block) {
        return child<QPushButton>(*child(pane, block), "copy")->text();
    }
    static void copy(const QWidget& pane, const char* block) {
        child<QPushButton>(*child(pane, block), "copy")->click();
    }
};

TEST_F(AIPaneTest, TheConfigurationShowsOnlyWhileAssistantsAreAllowed) {
    auto pane = makePane();
    EXPECT_FALSE(child<ToggleSwitch>(*pane, "mcpEnabled")->isChecked());
    // Assistants start off here, so both configuration blocks start hidden.
    EXPECT_FALSE(child(*pane, "claudeCodeConfiguration")->isVisible());
    EXPECT_FALSE(child(*pane, "clientConfiguration")->isVisible());
    EXPECT_EQ(blockText(*pane, "claudeCodeConfiguration"), "") << "not made while hidden";

    click(*pane, "mcpEnabled");
    EXPECT_TRUE(settings().mcpEnabled());
    // writes counts stores per key: the one click gives exactly one write of mcpEnabled.
    EXPECT_EQ(store->writes, (QMap<QString, int>{{"mcpEnabled", 1}}));
    EXPECT_TRUE(child(*pane, "claudeCodeConfiguration")->isVisible());
    EXPECT_EQ(blockText(*pane, "claudeCodeConfiguration"),
              R"(claude mcp add vesperline -- "/usr/lib/vesperline/vesperline-mcp")");
    EXPECT_EQ(blockText(*pane, "clientConfiguration"),
              R"("vesperline": { "command": "/usr/lib/vesperline/vesperline-mcp" })");
}

TEST_F(AIPaneTest, CopyingPutsTheTextOnTheClipboardAndOnlyTheLastCopiedReadsCopied) {
    store->values["mcpEnabled"] = true;
    auto pane = makePane();
    EXPECT_EQ(button(*pane, "claudeCodeConfiguration"), "Copy");
    copy(*pane, "claudeCodeConfiguration");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), blockText(*pane, "claudeCodeConfiguration"));
    EXPECT_EQ(button(*pane, "claudeCodeConfiguration"), "Copied");
    copy(*pane, "clientConfiguration");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), blockText(*pane, "clientConfiguration"));
    EXPECT_EQ(button(*pane, "claudeCodeConfiguration"), "Copy");
    EXPECT_EQ(button(*pane, "clientConfiguration"), "Copied");
    // Copying the same block again leaves it reading Copied.
    copy(*pane, "clientConfiguration");
    EXPECT_EQ(button(*pane, "clientConfiguration"), "Copied");

    // Hidden and shown again, the block copied last still says so.
    click(*pane, "mcpEnabled");
    click(*pane, "mcpEnabled");
    EXPECT_EQ(button(*pane, "clientConfiguration"), "Copied");
    // The two writes are the switch going off and then on again.
    EXPECT_EQ(store->totalWrites(), 2) << "copying stores nothing";
}

TEST_F(AIPaneTest, TheAvailabilityIsAskedForOnceAndShownWithTheReason) {
    // Availability is set before the pane exists, so the pane has to pick it up when it is made.
    context().setAIAvailability(AIAvailability::unavailable("No local model is set up."));
    auto pane = makePane();
    // permissionRefreshes counts the pane's requests for fresh availability, and making the pane
    // asks once.
    EXPECT_EQ(permissionRefreshes, 1);
    auto* availability = child<SymbolText>(*pane, "aiAvailability");
    EXPECT_EQ(availability->label()->text(), "No local model is set up.");
    EXPECT_EQ(availability->findChild<SymbolLabel*>()->symbol(), "exclamationmark.circle");
    // The summary stays switchable without the model.
    EXPECT_TRUE(child<ToggleSwitch>(*pane, "dailySummary")->isEnabled());
    click(*pane, "dailySummary");
    // The summary starts on, so one click turns it off even though no model is available.
    EXPECT_FALSE(settings().dailySummaryEnabled());

    // A later change of availability updates the same label and icon in place.
    context().setAIAvailability(AIAvailability::available());
    EXPECT_EQ(availability->label()->text(), "Available — runs on this computer, nothing is sent anywhere.");
    EXPECT_EQ(availability->findChild<SymbolLabel*>()->symbol(), "checkmark.circle.fill");
    pane->hide();
    pane->show();
    EXPECT_EQ(permissionRefreshes, 1) << "once per pane";
}

TEST(AIPaneTexts, WhereTheModelIsAskedAndWhoNamedIt) {
    using Location = platform::LanguageModel::Location;
    const struct {
        std::optional<Location> location;
        const char* text;
    } cases[] = {
        {std::nullopt, ""},
        {Location{"http://127.0.0.1:11434", "llama3.2", Location::Source::found},
         "The model llama3.2 at http://127.0.0.1:11434, found on this computer."},
        {Location{"http://localhost:8080", "", Location::Source::settings},
         "The first model the server offers at http://localhost:8080, as named below."},
        {Location{"http://127.0.0.1:1234", "qwen", Location::Source::environment},
         "The model qwen at http://127.0.0.1:1234, as VESPERLINE_MODEL_URL names it: it is used instead of "
         "the address below."},
    };
    // No location gives an empty text. A location from settings with an empty model name reads as
    // the first model the server offers. A location from the environment adds that it is used
    // instead of the field below.
    for (const auto& each : cases) {
        EXPECT_EQ(AIPane::locationText(each.location), QString::fromUtf8(each.text));
    }
}

TEST_F(AIPaneTest, AnAddressOfThisComputerIsStoredAndAnyOtherIsRefusedKeepingTheStoredOne) {
    store->values["modelAddress"] = QStringLiteral("http://127.0.0.1:8080");
    auto pane = makePane();
    auto* address = child<QLineEdit>(*pane, "modelAddress");
    auto* error = child<QLabel>(*pane, "modelAddressError");
    EXPECT_EQ(address->text(), "http://127.0.0.1:8080");
    EXPECT_FALSE(error->isVisible());

    const struct {
        const char* typed;
        const char* error; // empty: stored as typed
        const char* stored;
    } cases[] = {
        {"http://model-box:8080", "Only a server on this computer can be used", "http://127.0.0.1:8080"},
        {"localhost:11434", "That is not a server address", "http://127.0.0.1:8080"},
        {"https://127.0.0.1:8080", "That is not a server address", "http://127.0.0.1:8080"},
        {" http://localhost:11434/v1 ", "", "http://localhost:11434/v1"},
        {"", "", ""},
    };
    // Each typed address is checked in turn. A host other than this computer, an address with no
    // scheme, and https are refused: the error shows and the stored address is kept. A local
    // address with surrounding spaces is stored trimmed, and an empty field is stored as empty.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.typed);
        address->setText(QString::fromUtf8(each.typed));
        emit address->editingFinished();
        // An empty expected error means the error label must be hidden.
        EXPECT_EQ(error->isVisible(), *each.error != '\0');
        // startsWith lets the label carry more text after the expected words, and with an empty
        // expected error the check always holds.
        EXPECT_TRUE(error->text().startsWith(QString::fromUtf8(each.error)));
        EXPECT_EQ(settings().modelAddress(), each.stored);
    }
    // Of the five cases only the last two are stored, so modelAddress is written twice.
    EXPECT_EQ(store->writes.value("modelAddress"), 2) << "only the good ones are stored";

    auto* name = child<QLineEdit>(*pane, "modelName");
    name->setText(" llama3.2 ");
    // The name is trimmed the same way: " llama3.2 " is stored as llama3.2.
    emit name->editingFinished();
    EXPECT_EQ(settings().modelName(), "llama3.2");
}

// What the model service says when nothing is named and a server answers on a usual port.
AIAvailability foundServer() {
    using Location = platform::LanguageModel::Location;
    // A reason text paired with a location whose source is found: a server seen on this computer
    // that has not been chosen yet.
    return {QStringLiteral("Found a model server at 127.0.0.1:11434. Nothing is sent to it until you "
                           "choose to use it."),
            Location{"http://127.0.0.1:11434", "llama3.2", Location::Source::found}};
}

TEST_F(AIPaneTest, AServerFoundOnThisComputerIsUsedOnlyOnceTheUserChoosesIt) {
    auto pane = makePane();
    // useFoundServer stays hidden until an availability with a found location arrives.
    auto* use = child<QPushButton>(*pane, "useFoundServer");
    EXPECT_FALSE(use->isVisible()) << "nothing found yet";
    context().setAIAvailability(foundServer());
    EXPECT_TRUE(use->isVisible());
    EXPECT_TRUE(child<SymbolText>(*pane, "aiAvailability")
                    ->label()
                    ->text()
                    .startsWith("Found a model server at 127.0.0.1:11434"));
    EXPECT_EQ(child<QLabel>(*pane, "modelLocation")->text(),
              "The model llama3.2 at http://127.0.0.1:11434, found on this computer.");
    EXPECT_EQ(store->totalWrites(), 0) << "a server found is not chosen for the user";

    // The click stores the found address and also puts it into the address field.
    use->click();
    EXPECT_EQ(settings().modelAddress(), "http://127.0.0.1:11434");
    EXPECT_EQ(child<QLineEdit>(*pane, "modelAddress")->text(), "http://127.0.0.1:11434");
    using Location = platform::LanguageModel::Location;
    // Once availability reports the location as coming from settings, the button hides.
    context().setAIAvailability(
        {std::nullopt, Location{"http://127.0.0.1:11434", "llama3.2", Location::Source::settings}});
    EXPECT_FALSE(use->isVisible());
}

TEST_F(AIPaneTest, TheModelInUseIsNamedAndAnAddressInTheEnvironmentTakesTheFieldsPlace) {
    using Location = platform::LanguageModel::Location;
    auto pane = makePane();
    // No availability has been set yet, so there is no location to show.
    EXPECT_FALSE(child(*pane, "modelLocation")->isVisible()) << "nothing known yet";
    context().setAIAvailability(
        {std::nullopt, Location{"http://127.0.0.1:11434", "llama3.2", Location::Source::settings}});
    EXPECT_TRUE(child(*pane, "modelLocation")->isVisible());
    EXPECT_EQ(child<QLabel>(*pane, "modelLocation")->text(),
              "The model llama3.2 at http://127.0.0.1:11434, as named below.");
    EXPECT_TRUE(child(*pane, "modelAddress")->isEnabled());

    context().setAIAvailability(
        {std::nullopt, Location{"http://127.0.0.1:1234", "qwen", Location::Source::environment}});
    // A location from VESPERLINE_MODEL_URL is used instead of the fields, so both model fields are
    // disabled while it is reported.
    EXPECT_FALSE(child(*pane, "modelAddress")->isEnabled());
    EXPECT_FALSE(child(*pane, "modelName")->isEnabled());
    EXPECT_EQ(store->totalWrites(), 0) << "showing writes nothing";
}

TEST_F(AIPaneTest, Pictures) {
    mcpServer = "/home/someone/Applications/Vesperline/lib/vesperline/vesperline-mcp";
    store->values["mcpEnabled"] = true;
    context().setAIAvailability(AIAvailability::unavailable(
        "No local model is set up. Set VESPERLINE_MODEL_URL to a chat-completions server on this computer."));
    SettingsSelection selection;
    selection.setTab(SettingsTab::ai);
    // savePictures is given a factory that builds the window. Copying the client block first makes
    // its button read Copied in the pictures.
    EXPECT_TRUE(testsupport::savePictures("settings-ai", [&] {
        auto window = std::make_unique<SettingsWindow>(context(), selection);
        child<QPushButton>(*child(*window, "clientConfiguration"), "copy")->click();
        return window;
    }));
}

TEST_F(AIPaneTest, PicturesWithAModelNamed) {
    using Location = platform::LanguageModel::Location;
    store->values["modelAddress"] = QStringLiteral("http://127.0.0.1:11434");
    store->values["modelName"] = QStringLiteral("llama3.2");
    context().setAIAvailability(
        {std::nullopt, Location{"http://127.0.0.1:11434", "llama3.2", Location::Source::settings}});
    SettingsSelection selection;
    selection.setTab(SettingsTab::ai);
    EXPECT_TRUE(testsupport::savePictures(
        "settings-ai-model-named", [&] { return std::make_unique<SettingsWindow>(context(), selection); }));
    // The stored address and name are cleared so that the found-server picture shows no chosen
    // model.
    settings().setModelAddress({});
    settings().setModelName({});
    context().setAIAvailability(foundServer());
    EXPECT_TRUE(testsupport::savePictures(
        "settings-ai-server-found", [&] { return std::make_unique<SettingsWindow>(context(), selection); }));
    EXPECT_TRUE(testsupport::savePictures("settings-ai-model-refused", [&] {
        auto window = std::make_unique<SettingsWindow>(context(), selection);
        auto* address = child<QLineEdit>(*window, "modelAddress");
        // A host other than this computer, so the picture shows the refusal message.
        address->setText("http://model-box:11434");
        emit address->editingFinished();
        return window;
    }));
}

} // namespace
} // namespace vesperline
