/*
 * Checks the back-end module that is loaded on first use. A BackendModule is built from a path and
 * a loadFailed callback, and LazyTextRecognizer, LazyVideoFiles and LazyLanguageModel all share
 * it, so whichever of them is called first starts the one load. When the path cannot serve as the
 * module, each wrapper must fail in its own interface's terms: an empty language list, a thrown
 * TextRecognitionError, MediaError or LanguageModelError, or Unavailability::other. The reason
 * must reach the callback exactly once. With this build's module, the first concurrent calls load
 * it and reach the real back ends, and BackendModule::locate is checked on a temporary install
 * tree.
 */
#include "Platform/Linux/BackendModule.h"
#include "Platform/LanguageModelError.h"
#include "Platform/Linux/LazyLanguageModel.h"
#include "Platform/Linux/LazyTextRecognizer.h"
#include "Platform/Linux/LazyVideoFiles.h"
#include "Platform/MediaError.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

using namespace vesperline;
using namespace vesperline::platform;

namespace {

// The first calls come from worker threads, several at once.
template <typename Call> void onThreads(int count, Call call) {
    // Each std::jthread joins in its destructor, so all calls have finished once the vector goes
    // out of scope at the end of the function, and the caller may check results right away.
    std::vector<std::jthread> threads;
    for (int i = 0; i < count; ++i) {
        // Every thread gets a copy of the same callable, so a lambda that captures by reference
        // touches the caller's shared state from all threads at once.
        threads.emplace_back(call);
    }
}

// A shared object that is not the module: the C library this test runs on.
std::filesystem::path cLibrary() {
    Dl_info info{};
    // dladdr fills info with the shared object that holds the address of strlen, and a nonzero
    // result means dli_fname names that object's file.
    EXPECT_NE(::dladdr(reinterpret_cast<void*>(&std::strlen), &info), 0);
    return info.dli_fname;
}

TEST(BackendModuleTest, AModuleThatCannotBeLoadedFailsEveryCallTheWayItsInterfaceReportsFailure) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path notAModule =
        std::filesystem::path(folder.path().toStdString()) / "garbage.so";
    // This file exists but holds only text, so loading it fails for a different reason than
    // missing.so, which does not exist at all.
    std::ofstream(notAModule) << "not an ELF file";
    const struct {
        std::filesystem::path file;
        // This is text the failure reason must contain: the file name when the file is missing or
        // not loadable, and "another build" when it loads but is not this build's module.
        std::string reasonMentions;
    } cases[] = {
        {std::filesystem::path(folder.path().toStdString()) / "missing.so", "missing.so"},
        {notAModule, "garbage.so"},
        {cLibrary(), "another build"},
        // Its entry point would end the test: nothing of it is called but its id.
        {FOREIGN_BACKEND_MODULE, "another build"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.file.string());
        // It is atomic because the callback may run on any of the worker threads that make the
        // first calls.
        std::atomic<int> reports = 0;
        std::string reported;
        BackendModule module(each.file,
                             {.recognitionMessages = {}, .loadFailed = [&](const std::string& reason) {
                                  ++reports;
                                  reported = reason;
                              }});
        LazyTextRecognizer recognizer(module);
        LazyVideoFiles videoFiles(module);
        LazyLanguageModel languageModel(module);

        // Four threads race to make the first call, which is the one that tries the load, and each
        // must still get an empty list.
        onThreads(4, [&] { EXPECT_TRUE(recognizer.supportedLanguages().empty()); });
        // The 8 by 8 image is only something to pass, and recognize must throw rather than return.
        const ostrel::BGRAImage picture(8, 8);
        EXPECT_THROW(recognizer.recognize(picture.view(), std::nullopt, {"en-US"}), TextRecognitionError);
        // This is caught by hand rather than with EXPECT_THROW so that the kind (other) and the
        // message, which carries the load reason, can be checked.
        try {
            videoFiles.openReader(each.file);
            ADD_FAILURE() << "opened a reader without the module";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.kind(), MediaError::Kind::other);
            EXPECT_NE(std::string(error.what()).find(each.reasonMentions), std::string::npos) << error.what();
        }
        EXPECT_THROW(
            videoFiles.createWriter(std::filesystem::path(folder.path().toStdString()) / "new.mp4", {}),
            MediaError);
        EXPECT_EQ(languageModel.checkAvailability({}), LanguageModel::Unavailability::other);
        EXPECT_THROW(languageModel.respond(
                         {.instructions = "", .prompt = "Hello", .schema = {}, .schemaName = ""}, {}),
                     LanguageModelError);

        // After all these calls the module is still unloaded, every wrapper reports the same
        // reason, and the callback ran once, so the failure is remembered rather than retried per
        // call.
        EXPECT_FALSE(module.isLoaded());
        EXPECT_EQ(videoFiles.unavailableReason(), reported);
        EXPECT_EQ(recognizer.unavailableReason(), reported);
        EXPECT_EQ(reports, 1) << "reported once, not on every call";
        EXPECT_EQ(module.failure(), reported);
        EXPECT_NE(reported.find(each.reasonMentions), std::string::npos) << reported;
    }
}

TEST(BackendModuleTest, TheFirstCallLoadsTheModuleOnceAndReachesTheRealBackEnds) {
    // The module's model asks at the address the environment names: here, a loopback port where
    // nothing listens (it would otherwise look at the usual ports of this machine).
    quint16 closedPort = 0;
    {
        // The server listens on a free loopback port and closes at the end of the block, which
        // leaves a port number where nothing listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    ::setenv("VESPERLINE_MODEL_URL", ("http://127.0.0.1:" + std::to_string(closedPort)).c_str(), 1);
    std::atomic<int> failures = 0;
    BackendModule module(VESPERLINE_BACKEND_MODULE,
                         {.recognitionMessages = {}, .loadFailed = [&](const std::string&) { ++failures; }});
    LazyTextRecognizer recognizer(module);
    LazyVideoFiles videoFiles(module);
    LazyLanguageModel languageModel(module);
    // Building the module and its wrappers loads nothing; only the first call below does.
    EXPECT_FALSE(module.isLoaded());

    // The first calls again come from four threads at once, and each must see en-US in the list.
    onThreads(4, [&] {
        const std::vector<std::string> languages = recognizer.supportedLanguages();
        EXPECT_NE(std::find(languages.begin(), languages.end(), "en-US"), languages.end());
    });
    // A loaded module of this build gives no unavailable reason, never calls loadFailed and
    // reports an empty failure.
    EXPECT_TRUE(module.isLoaded());
    EXPECT_EQ(videoFiles.unavailableReason(), std::nullopt) << "the module of this very build";
    EXPECT_EQ(recognizer.unavailableReason(), std::nullopt);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(module.failure(), "");

    // FFmpeg's own verdict on a missing file, thrown in the module and caught here by its type.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    try {
        videoFiles.openReader(std::filesystem::path(folder.path().toStdString()) / "missing.mp4");
        ADD_FAILURE() << "opened a missing file";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.kind(), MediaError::Kind::unreadable) << error.what();
    }
    // The model inside the module is refused at the closed port named by VESPERLINE_MODEL_URL, so
    // it reports notRunning, unlike the other that the first test expects when the module itself
    // could not load.
    EXPECT_EQ(languageModel.checkAvailability({}), LanguageModel::Unavailability::notRunning);
    ::unsetenv("VESPERLINE_MODEL_URL");
}

TEST(BackendModuleTest, AnInstalledProgramFindsItsModuleInItsOwnLibraryFolderAndABuiltOneBesideIt) {
    const struct {
        const char* name;
        bool beside;
        bool installed;
        const char* expected; // relative to the install's root
    } cases[] = {
        {"build folder", true, false, "bin/vesperline-backends.so"},
        {"installed", false, true, "lib/x86_64-linux-gnu/vesperline/vesperline-backends.so"},
        {"installed over an older install", true, true,
         "lib/x86_64-linux-gnu/vesperline/vesperline-backends.so"},
        {"missing", false, false, "bin/vesperline-backends.so"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const std::filesystem::path prefix = root.path().toStdString();
        std::filesystem::create_directories(prefix / "bin");
        std::filesystem::create_directories(prefix / "lib/x86_64-linux-gnu/vesperline");
        // Only the files written here exist in the temporary tree, and their content is not a real
        // module.
        if (each.beside) {
            std::ofstream(prefix / "bin/vesperline-backends.so") << "module";
        }
        if (each.installed) {
            std::ofstream(prefix / "lib/x86_64-linux-gnu/vesperline/vesperline-backends.so") << "module";
        }
        // locate gets the program's folder and the library folder relative to it. The cases show
        // that a file in the library folder wins whenever it is there, otherwise the file beside
        // the program is used, and with neither the path beside the program is still returned.
        EXPECT_EQ(BackendModule::locate(prefix / "bin", "../lib/x86_64-linux-gnu/vesperline"),
                  prefix / each.expected);
    }
}

} // namespace
