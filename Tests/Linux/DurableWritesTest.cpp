// Every file the app writes in place of an older one, written while the disk takes only part of it:
// the older file stays as it was, nothing is left beside it, and the caller learns of the failure.
#include "Model/AppSettings.h"
#include "Platform/Linux/AccessibilitySwitchRecord.h"
#include "Platform/Linux/DesktopFileAccessibilityLaunch.h"
#include "Platform/Linux/DesktopFileApplications.h"
#include "Platform/Linux/FileSettingsStore.h"
#include "Platform/Linux/XdgAutostartLoginItem.h"
#include "Store/BackupExclusion.h"
#include "Support/FileSizeLimit.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace vesperline {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

struct Writer {
    const char* name;
    // Where the file is, relative to the test's folder, and what it holds before.
    const char* file;
    std::string before;
    // Writes the new file; whether the failure reached the caller.
    std::function<bool(const fs::path& root)> writeAndTellFailure;
};

template <typename Error> bool throws(const std::function<void()>& write) {
    try {
        write();
        return false;
    } catch (const Error& error) {
        return std::string(error.what()).find("File too large") != std::string::npos;
    }
}

const std::vector<Writer>& writers() {
    static const std::vector<Writer> table{
        {"settings", "settings.json", "{\n  \"excludedApps\": [\"org.example.Secret\"]\n}\n",
         [](const fs::path& root) {
             platform::FileSettingsStore store(QString::fromStdString((root / "settings.json").string()));
             return throws<platform::SettingsStoreError>(
                 [&] { store.setValue("onboardingStep", qlonglong(0)); });
         }},
        {"autostart entry", "autostart/org.vesperline.Vesperline.desktop",
         "[Desktop Entry]\nType=Application\nName=Vesperline\nHidden=true\n",
         [](const fs::path& root) {
             platform::XdgAutostartLoginItem item({root / "autostart", {root / "system"}},
                                                  "org.vesperline.Vesperline", "Vesperline",
                                                  "/usr/bin/vesperline", {"--login-item"});
             return throws<platform::LoginItemError>([&] { item.setEnabled(true); });
         }},
        {"accessibility switch record", "accessibility-switch.lock", "boot 1 pid 2 start 3\n",
         [](const fs::path& root) {
             platform::AccessibilitySwitchRecord record(
                 QString::fromStdString((root / "accessibility-switch.lock").string()));
             record.hold();
             // Not held: releasing leaves the older record where it was.
             record.release();
             return fs::exists(root / "accessibility-switch.lock");
         }},
        {"browser launcher copy", "applications/chromium.desktop",
         "[Desktop Entry]\nName=My Chromium\nExec=chromium %U\nType=Application\n",
         [](const fs::path& root) {
             platform::DesktopFileApplications installed({root});
             platform::DesktopFileAccessibilityLaunch launch(installed, root / "applications");
             return throws<platform::BrowserAccessibilityLaunchError>([&] { launch.enable("chromium"); });
         }},
        {"backup exclusion tag", "CACHEDIR.TAG", "not a tag\n",
         [](const fs::path& root) { return !BackupExclusion::apply(root, true); }},
    };
    return table;
}

TEST(DurableWritesTest, AWriteTheDiskCutsShortKeepsTheOlderFileAndIsReported) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        testsupport::TemporaryDirectory folder;
        const fs::path file = folder.path() / writer.file;
        put(file, writer.before);
        const std::vector<std::string> filesBefore = names(file.parent_path());

        bool told = false;
        {
            // Room for less than any of the new files.
            const testsupport::FileSizeLimit limit(16);
            told = writer.writeAndTellFailure(folder.path());
        }
        EXPECT_TRUE(told);
        EXPECT_EQ(contents(file), writer.before);
        EXPECT_EQ(names(file.parent_path()), filesBefore) << "the unfinished file is removed";

        // With room again the same write goes through.
        writer.writeAndTellFailure(folder.path());
        EXPECT_NE(contents(file), writer.before);
    }
}

TEST(DurableWritesTest, ASettingThatCannotBeSavedIsKeptForThisRunAndLogged) {
    testsupport::TemporaryDirectory folder;
    const fs::path file = folder.path() / "settings.json";
    put(file, "{\n  \"textOnlyMode\": false\n}\n");
    AppSettings settings(
        std::make_shared<platform::FileSettingsStore>(QString::fromStdString(file.string())));
    testsupport::LogCapture log;
    {
        const testsupport::FileSizeLimit limit(16);
        settings.setTextOnlyMode(true);
    }
    EXPECT_TRUE(settings.textOnlyMode());
    EXPECT_EQ(contents(file), "{\n  \"textOnlyMode\": false\n}\n");
    EXPECT_EQ(log.count("Settings write failed: Could not save the settings"), 1);
}

} // namespace
} // namespace vesperline
