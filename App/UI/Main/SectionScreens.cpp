/*
 * Builds the screen for each section on behalf of the main window's factory: make picks a builder
 * per section. Each builder turns AppModel's parts into the screen's Services or controller and
 * connects the model's signals to it. Those connections use the screen or its controller as the
 * context object, so Qt drops them when that object is destroyed. Builders read any pending
 * request or current figure once at build time and then follow its change signal. momentActions
 * gives the moment views two ways back into the model: opening the timeline and deleting frames.
 */
#include "UI/Main/SectionScreens.h"

#include "UI/Ask/AskController.h"
#include "UI/Ask/AskScreen.h"
#include "UI/Journal/JournalScreen.h"
#include "UI/Resources/ResourcesController.h"
#include "UI/Resources/ResourcesScreen.h"
#include "UI/Search/SearchScreen.h"
#include "UI/Timeline/TimelineScreen.h"

namespace vesperline::SectionScreens {

namespace {

// The moment view's services over the model's store, picture loader and clock.
MomentDetailController::Services momentServices(AppModel& model, const Services& services) {
    // The shared services are built once here; images, term boxes and actions are moved out of
    // them, while hub and clock come straight from the model.
    MomentDetailController::Services shared = MomentDetailController::services(
        model.hub(), model.imageLoader(), services.analyzer, momentActions(model));
    return {
        .hub = model.hub(),
        .images = std::move(shared.images),
        .termBoxes = std::move(shared.termBoxes),
        .actions = std::move(shared.actions),
        .clock = model.clock(),
    };
}

// Hands `controller` each moment the model saves.
template <typename Controller> void followSavedMoments(AppModel& model, Controller& controller) {
    // The controller is the connection's context, so the lambda stops running once the controller
    // is destroyed. A signal after which lastSaved holds no value is ignored.
    QObject::connect(&model, &AppModel::lastSavedChanged, &controller, [&model, &controller] {
        if (model.lastSaved()) {
            controller.momentSaved();
        }
    });
}

QWidget* searchScreen(AppModel& model, const Services& services, QWidget* parent) {
    // takeSearchSeed reads the seed and clears it in the model, so a seed is handed out once; a
    // second call returns nullopt.
    SearchScreenController::Actions actions{
        .recordFind = [&model] { model.recordFind(); },
        .takeSearchSeed =
            [&model] {
                std::optional<QString> seed = model.searchSeed();
                model.setSearchSeed(std::nullopt);
                return seed;
            },
        .moment = momentActions(model),
    };
    // The preview's images and term boxes are moved into the search screen's services; nothing
    // else of it is used.
    MomentDetailController::Services preview = momentServices(model, services);
    auto* screen = new SearchScreen(
        SearchScreen::Services{
            .model = model.mainSearch(),
            .actions = std::move(actions),
            .hub = model.hub(),
            .pictures = std::move(preview.images),
            .termBoxes = std::move(preview.termBoxes),
            .analyze = MomentCanvas::analyses(services.analyzer),
            .thumbnails = FrameThumbnailController::thumbnails(model.imageLoader()),
            .applications = services.applications,
            .format = model.format(),
            .clock = model.clock(),
        },
        parent);
    // The model's search model reads again by itself after a deletion (`AppModel::momentsRemoved`).
    followSavedMoments(model, screen->controller());
    return screen;
}

QWidget* timelineScreen(AppModel& model, const Services& services, QWidget* parent) {
    auto* screen = new TimelineScreen(
        TimelineScreen::Services{
            .moment = momentServices(model, services),
            .analyze = MomentCanvas::analyses(services.analyzer),
            .applications = services.applications,
            .format = model.format(),
        },
        parent);
    // The lambda below captures this reference; the controller belongs to the screen that is the
    // connection's context.
    TimelineScreenController& controller = screen->controller();
    // The screen takes a request to show a moment or a day, the one pending when it is built and
    // each later one, and clears it.
    const auto takeRequest = [&model, &controller] {
        if (const std::optional<TimelineRequest> request = model.timelineRequest()) {
            // The request is cleared before it is acted on, so a later call of takeRequest finds
            // nothing and each request opens once.
            model.setTimelineRequest(std::nullopt);
            controller.openAt(request->frameID, request->date);
        }
    };
    QObject::connect(&model, &AppModel::timelineRequestChanged, screen, takeRequest);
    followSavedMoments(model, controller);
    QObject::connect(&model, &AppModel::momentsRemoved, &controller,
                     &TimelineScreenController::momentsRemoved);
    // A request made before the timeline screen existed, such as a search result opened before the
    // timeline was first shown, is taken here.
    takeRequest();
    return screen;
}

QWidget* journalScreen(AppModel& model, const Services& services, QWidget* parent) {
    auto* screen = new JournalScreen(
        JournalScreen::Services{
            .hub = model.hub(),
            .settings = model.settings(),
            .ai = model.ai(),
            .applications = services.applications,
            .navigation = {
                .openTimelineAt = [&model](ostrel::Time at) { model.openTimelineAtDate(at); },
                .openSearch = [&model](const QString& text) { model.openSearch(text); },
            },
            .format = model.format(),
            .clock = model.clock(),
        },
        parent);
    // Deletions reach the journal through its controller, the connection's context.
    QObject::connect(&model, &AppModel::momentsRemoved, &screen->controller(),
                     &JournalController::momentsRemoved);
    return screen;
}

QWidget* askScreen(AppModel& model, QWidget* parent) {
    // The controller is made here with the model's AI, hub, settings and callbacks, then handed to
    // the screen. Its availability is set at construction and pushed again on each
    // aiAvailabilityChanged.
    auto* controller = new AskController(
        model.ai(), model.hub(), model.settings(),
        AskController::ModelActions{
            .refreshPermissions = [&model] { model.refreshPermissions(); },
            .recordFind = [&model] { model.recordFind(); },
            .openTimeline = [&model](std::int64_t frameID,
                                     ostrel::Time at) { model.openTimeline(frameID, at); },
            .shortcutText =
                [&model](const HotKeyCombo& combo) { return model.hotKeys().displayString(combo); },
            .useModelServer =
                [&model](const std::string& address) { model.settings().setModelAddress(address); },
        },
        model.aiAvailability(), model.format(), model.clock());
    auto* screen =
        new AskScreen(controller, FrameThumbnailController::thumbnails(model.imageLoader()), parent);
    QObject::connect(&model, &AppModel::aiAvailabilityChanged, controller,
                     [&model, controller] { controller->setAvailability(model.aiAvailability()); });
    QObject::connect(&model, &AppModel::momentsRemoved, controller, &AskController::momentsRemoved);
    // Both deletion and a full erase of the memory are passed on to the Ask controller.
    QObject::connect(&model, &AppModel::memoryErased, controller, &AskController::memoryErased);
    return screen;
}

// Each of the eight figures is set from the model's current value and then updated on its own
// change signal. A figure left out of either step would show a stale value on the Resources
// screen.
QWidget* resourcesScreen(AppModel& model, const Services& services, QWidget* parent) {
    auto* controller =
        new ResourcesController(model.hub(), model.settings(), model.resources(), services.fileViewer,
                                ResourcesController::ModelActions{
                                    .refreshStats = [&model] { model.refreshStats(); },
                                    .runMaintenance = [&model] { model.runMaintenance(); },
                                },
                                model.format(), model.clock());
    // The model's figures as they stand, then as they change.
    controller->setToday(model.today());
    controller->setStorage(model.storage());
    controller->setPendingOCR(model.pendingOCR());
    controller->setMomentsToday(model.momentsToday());
    controller->setPowerSnapshot(model.powerSnapshot());
    controller->setPolicy(model.policy());
    controller->setMaintenanceRunning(model.maintenanceRunning());
    controller->setRetentionHeldBack(model.retentionHeldBack());
    QObject::connect(&model, &AppModel::todayChanged, controller,
                     [&model, controller] { controller->setToday(model.today()); });
    QObject::connect(&model, &AppModel::storageChanged, controller,
                     [&model, controller] { controller->setStorage(model.storage()); });
    QObject::connect(&model, &AppModel::pendingOCRChanged, controller,
                     [&model, controller] { controller->setPendingOCR(model.pendingOCR()); });
    QObject::connect(&model, &AppModel::momentsTodayChanged, controller,
                     [&model, controller] { controller->setMomentsToday(model.momentsToday()); });
    QObject::connect(&model, &AppModel::powerSnapshotChanged, controller,
                     [&model, controller] { controller->setPowerSnapshot(model.powerSnapshot()); });
    QObject::connect(&model, &AppModel::policyChanged, controller,
                     [&model, controller] { controller->setPolicy(model.policy()); });
    QObject::connect(&model, &AppModel::maintenanceRunningChanged, controller,
                     [&model, controller] { controller->setMaintenanceRunning(model.maintenanceRunning()); });
    QObject::connect(&model, &AppModel::retentionHeldBackChanged, controller,
                     [&model, controller] { controller->setRetentionHeldBack(model.retentionHeldBack()); });
    QObject::connect(&model, &AppModel::momentsRemoved, controller, &ResourcesController::momentsRemoved);
    return new ResourcesScreen(controller, parent);
}

} // namespace

// The lambdas capture the model by reference, so the model must outlive whatever holds these
// actions.
MomentActions momentActions(AppModel& model) {
    MomentActions actions;
    actions.openTimeline = [&model](std::int64_t frameID, ostrel::Time at) {
        model.openTimeline(frameID, at);
    };
    actions.deleteFrames = [&model](std::vector<std::int64_t> frameIDs, std::function<void()> done) {
        // The frame IDs and the completion callback are moved on to the model's deleteFrame.
        model.deleteFrame(std::move(frameIDs), std::move(done));
    };
    return actions;
}

// Returns the new screen for section, built as a child of parent, or null for a value outside the
// listed sections.
QWidget* make(AppModel::Section section, AppModel& model, const Services& services, QWidget* parent) {
    switch (section) {
    case AppModel::Section::search:
        return searchScreen(model, services, parent);
    case AppModel::Section::timeline:
        return timelineScreen(model, services, parent);
    case AppModel::Section::journal:
        return journalScreen(model, services, parent);
    case AppModel::Section::ask:
        return askScreen(model, parent);
    case AppModel::Section::resources:
        return resourcesScreen(model, services, parent);
    }
    return nullptr;
}

} // namespace vesperline::SectionScreens
