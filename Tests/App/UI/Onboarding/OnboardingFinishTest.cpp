// The tour as the window manager shows it over the real model: finishing it lets recording begin.
#include "UI/Onboarding/OnboardingWindow.h"

#include "App/UI/Main/WindowsFixture.h"

#include <QPushButton>
#include <QTest>

namespace vesperline::testing {
namespace {

// Runs the onboarding tour over the model and WindowManager of WindowsFixture, so finishing it is
// seen through settings, permissions and the recorder status.
class OnboardingFinishTest : public WindowsFixture {
  protected:
    // Delivers pending deferred deletions at once, so a window scheduled for deletion when it
    // closed is gone before the next check.
    static void letClosedWindowsGo() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Launches the model and the window manager with the application's tour, and shows it.
    OnboardingWindow& showTour() {
        launch();
        // The manager's services end with OnboardingWindow::factory over the model and the
        // capture, accessibility and applications services, so showOnboarding builds the tour
        // window itself.
        manager = std::make_unique<WindowManager>(
            *model, WindowManager::Services{
                        applications, activation, fileViewer, loginItem, browserLaunch, occlusion, pixels,
                        OnboardingWindow::factory(*model, {capture, accessibility, applications})});
        manager->showOnboarding(false);
        auto* window = qobject_cast<OnboardingWindow*>(manager->onboardingWindow());
        // EXPECT_NE, not ASSERT_NE, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_NE(window, nullptr);
        return *window;
    }
};

TEST_F(OnboardingFinishTest, FinishingResetsTheStepMarksTheTourDoneRefreshesPermissionsThenRecords) {
    capture.setPermission(false);
    // Stored step 5 is the last page, so Return there finishes the tour.
    defaults->values.insert(OnboardingController::stepKey, qlonglong(5));
    OnboardingWindow& window = showTour();
    EXPECT_EQ(window.controller().step(), OnboardingController::Step::menuBar);
    EXPECT_EQ(model->status(), RecorderStatus::stopped()) << "nothing is recorded before the tour";
    EXPECT_FALSE(model->screenPermission());

    // The user allows the screen, then finishes the tour.
    capture.setPermission(true);
    std::vector<std::string> log;
    // Each handler logs the state at the moment its signal fires, so the log shows the order: the
    // step is already reset to 0 when completion is written, completion is set before permissions
    // refresh, and recording starts last.
    QObject::connect(&model->settings(), &AppSettings::onboardingCompletedChanged, [&] {
        log.push_back("completed, step " +
                      defaults->values.value(OnboardingController::stepKey).toString().toStdString());
    });
    QObject::connect(model.get(), &AppModel::screenPermissionChanged, [&] {
        log.push_back(std::string("permissions, completed ") +
                      (model->settings().onboardingCompleted() ? "yes" : "no"));
    });
    QObject::connect(model.get(), &AppModel::statusChanged, [&] {
        if (model->status().kind == RecorderStatus::Kind::recording) {
            log.push_back("recording");
        }
    });
    QTest::keyClick(&window, Qt::Key_Return);
    letClosedWindowsGo();
    EXPECT_EQ(manager->onboardingWindow(), nullptr) << "the tour's window is gone";
    // Recording starts later, so the test waits for it.
    ASSERT_TRUE(eventually([&] { return model->status() == RecorderStatus::recording(false); }));
    EXPECT_EQ(log,
              (std::vector<std::string>{"completed, step 0", "permissions, completed yes", "recording"}));
    EXPECT_TRUE(defaults->values.value("onboardingCompleted").toBool());
}

TEST_F(OnboardingFinishTest, ClosingTheTourWithoutFinishingRecordsNothingAndKeepsItsPage) {
    // Return on step 2 moves to step 3, and closing without finishing must keep 3 stored and start
    // no recording.
    defaults->values.insert(OnboardingController::stepKey, qlonglong(2));
    OnboardingWindow& window = showTour();
    QTest::keyClick(&window, Qt::Key_Return);
    window.close();
    letClosedWindowsGo();
    drain();
    EXPECT_EQ(manager->onboardingWindow(), nullptr);
    EXPECT_EQ(model->status(), RecorderStatus::stopped());
    EXPECT_FALSE(model->settings().onboardingCompleted());
    EXPECT_EQ(defaults->values.value(OnboardingController::stepKey), QVariant(qlonglong(3)));
}

// The tour's button and the settings action both reach the same accessibility service, counted in
// trustRequests.
TEST_F(OnboardingFinishTest, AllowAccessibilityInTheTourAndInTheSettingsAsksTheDesktop) {
    accessibility.trusted = false;
    defaults->values.insert(OnboardingController::stepKey, qlonglong(2));
    OnboardingWindow& window = showTour();
    auto* allow = window.findChild<QPushButton*>("allowAccessibility");
    ASSERT_NE(allow, nullptr);
    QTest::mouseClick(allow, Qt::LeftButton);
    EXPECT_EQ(accessibility.trustRequests, 1);
    manager->settingsContext().actions().allowAccessibility();
    EXPECT_EQ(accessibility.trustRequests, 2);
}

} // namespace
} // namespace vesperline::testing
