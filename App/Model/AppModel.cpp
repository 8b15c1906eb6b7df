/*
 * Builds the app's working parts from its services and joins them. The constructor's initializers
 * read `hub_`, `imageLoader_`, `recorder_` and `rewriter_`, so those members must be declared
 * before the ones that use them. `start` runs once: it installs the event handlers, applies
 * settings and a stored pause, then optionally starts background work. Background work checks the
 * AI model, lets the OCR backlog run and recovers open segments, and only after that recovery do
 * retention start and the recorder's stop block lift. Recorder events come back through
 * `wireRecorder` into the model's properties, each set with `assign` and its change signal.
 * Retention reads its inputs through a mutex-guarded shared object.
 */
#include "Model/AppModel.h"

#include "Capture/WindowJudge.h"
#include "Rules/PolicyEngine.h"
#include "Runtime/WhenFinished.h"
#include "Store/SegmentManager.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>

namespace vesperline {

namespace {

// An ID that QTimeZone does not recognise gives an invalid zone, and the system zone is used in
// its place.
QTimeZone zoneOf(const Format& format) {
    const QTimeZone zone(QByteArray::fromStdString(format.timeZoneID()));
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

} // namespace

// Built once on first call. Its order is the order in which `sectionFromRaw` searches.
const std::vector<AppModel::Section>& AppModel::allSections() {
    static const std::vector<Section> sections{Section::search, Section::timeline, Section::journal,
                                               Section::ask, Section::resources};
    return sections;
}

// These strings are fixed keys, unlike the translated `title`. The final `return {}` is reached
// only for a value outside the enum.
QString AppModel::rawValue(Section section) {
    switch (section) {
    case Section::search:
        return QStringLiteral("search");
    case Section::timeline:
        return QStringLiteral("timeline");
    case Section::journal:
        return QStringLiteral("journal");
    case Section::ask:
        return QStringLiteral("ask");
    case Section::resources:
        return QStringLiteral("resources");
    }
    return {};
}

// The match is case-sensitive: "ask" gives `Section::ask`, while "Ask" or any unknown string gives
// `std::nullopt`.
std::optional<AppModel::Section> AppModel::sectionFromRaw(const QString& raw) {
    for (Section section : allSections()) {
        if (rawValue(section) == raw) {
            return section;
        }
    }
    return std::nullopt;
}

QString AppModel::title(Section section) {
    switch (section) {
    case Section::search:
        return tr("Search");
    case Section::timeline:
        return tr("Timeline");
    case Section::journal:
        return tr("Journal");
    case Section::ask:
        return tr("Ask");
    case Section::resources:
        return tr("Resources");
    }
    return {};
}

AppModel::AppModel(std::unique_ptr<StoreHub> hub, std::unique_ptr<AppSettings> settings, Services services,
                   QObject* parent)
    : QObject(parent), services_(std::move(services)), zone_(zoneOf(services_.format)),
      retentionInputs_(std::make_shared<RetentionInputs>()), hub_(std::move(hub)),
      settings_(std::move(settings)),
      power_(std::make_unique<PowerMonitor>(services_.powerSource, services_.delays)),
      systemEvents_(std::make_unique<SystemEventsMonitor>(services_.systemEventSource)),
      appLock_(std::make_unique<AppLock>(services_.clock, services_.passwordCheck, services_.passwordPrompt)),
      ai_(std::make_unique<AIService>(services_.languageModel, services_.clock, services_.format,
                                      AIService::FirstCheck::onRefresh)),
      hotKeys_(std::make_unique<HotKeyManager>(services_.shortcut)),
      imageLoader_(std::make_unique<FrameImageLoader>(services_.videoFiles, hub_->framesDirectory())),
      recorder_(std::make_unique<Recorder>(
          *hub_, Recorder::Services{services_.capture, services_.displays, services_.windowServer,
                                    services_.workspace, services_.accessibility, services_.recognizer,
                                    services_.userIdle, services_.videoFiles, services_.frontmost,
                                    services_.timers, services_.clock, services_.ownPid,
                                    services_.preferredLanguages, services_.freeSpace, imageLoader_.get()})),
      tracker_(std::make_unique<ActivityTracker>(*hub_, services_.userIdle, services_.ownPid,
                                                 services_.frontmost, services_.clock)),
      backlog_(std::make_unique<OCRBacklog>(*hub_, recorder_->ocr(), *imageLoader_, services_.clock)),
      rewriter_(services_.videoFiles),
      retention_(std::make_unique<RetentionManager>(
          *hub_,
          [this](const std::filesystem::path& source, const std::set<std::int64_t>& keep,
                 const std::filesystem::path& destination,
                 float quality) { return rewriter_.rewrite(source, keep, destination, quality); },
          [this](const std::string& path) { imageLoader_->forget(path); }, services_.clock)),
      resources_(std::make_unique<ResourceMonitor>(*hub_, services_.processResources, services_.powerSource,
                                                   services_.clock)),
      mainSearch_(std::make_unique<SearchModel>(*hub_, services_.clock, services_.delays)),
      // A new recorder's policy: its standard configuration on external power.
      policy_(ostrel::PolicyEngine::policy(RecorderConfig().mode, ostrel::PowerSnapshot(),
                                           RecorderConfig().textOnly, RecorderConfig().ocrOnBattery)),
      finds_(services_.clock.now()) {
    // Read once here. Later changes are picked up when a skip, a stop needing permission, or
    // recovery's end reads them again.
    screenPermission_ = services_.capture.hasPermission();
    accessibilityPermission_ = services_.accessibility.isTrusted();
    aiAvailability_ = currentAIAvailability();
    connect(this, &AppModel::momentsRemoved, mainSearch_.get(), &SearchModel::reload);
}

AppModel::~AppModel() {
    // The recovery task holds references to `*hub_` and `services_.videoFiles`. Both futures must
    // end before the members they use are destroyed.
    segmentRecovery_.waitForFinished();
    storeReplacement_.waitForFinished();
    // What outlives the model must not call into it any more.
    services_.frontmost.setOnChange({});
    services_.displays.setChangeHandler({});
    services_.workspace.setLaunchHandler({});
    hotKeys_->setOnPress({});
    settings_->onChange = {};
}

void AppModel::start(BackgroundWork backgroundWork) {
    // A second call does nothing, even with `BackgroundWork::now`. After that, background work
    // starts only through `startBackgroundWork`.
    if (started_) {
        return;
    }
    started_ = true;
    // Handlers given to services that outlive the model check this guard. Handlers on objects the
    // model owns capture `this` directly.
    const QPointer<AppModel> self(this);

    wireRecorder();

    services_.frontmost.setOnChange([self](const std::optional<FrontmostApp>& app) {
        if (self) {
            self->tracker_->frontmostChanged(app);
            self->recorder_->frontmostChanged();
        }
    });
    services_.frontmost.start(services_.workspace);

    power_->onChange = [this](const ostrel::PowerSnapshot& snapshot) { powerChanged(snapshot); };
    power_->start();
    // Read after `power_->start()`, so the first snapshot comes from the running monitor.
    assign(powerSnapshot_, power_->snapshot(), &AppModel::powerSnapshotChanged);
    recorder_->updatePower(power_->snapshot());

    systemEvents_->onEvent = [this](SystemEventsMonitor::Event event) { systemEvent(event); };
    systemEvents_->start();

    services_.displays.setChangeHandler([self] {
        if (self) {
            self->recorder_->displaysChanged();
        }
    });

    services_.workspace.setLaunchHandler([self](const platform::RunningApplication& application) {
        if (self) {
            self->recorder_->appLaunched(application);
        }
    });

    hub_->setOnDamage([this] { storeDamaged(); });
    // A rebuild whose notice an ended run did not show, or did not see read.
    tellUnseenRebuild();

    resources_->onUpdate = [this] { refreshStats(); };
    resources_->start();

    backlog_->onProgress = [this] { refreshStats(); };

    wireRetention();

    hotKeys_->setOnPress([self] {
        if (self && self->windows_) {
            self->windows_->toggleQuickSearch();
        }
    });

    settings_->onChange = [this] { applySettings(); };
    // Applied once now, and again on every later change through `onChange` set above.
    applySettings();
    listRunningBrowsers();

    // A pause whose end still lies ahead keeps the recorder blocked, with a timer to lift it. One
    // that has already ended is cleared from the settings.
    if (const std::optional<ostrel::Time> until = settings_->pausedUntil()) {
        if (*until > services_.clock.now()) {
            recorder_->setBlock(Recorder::Block::paused, true);
            schedulePauseTimer();
        } else {
            settings_->setPausedUntil(std::nullopt);
        }
    }

    // This platform has no updater to start: `updater_` only tells that none is configured.

    // The model's availability is checked in the background; its outcome comes later.
    connect(ai_.get(), &AIService::availabilityChanged, this,
            [this] { assign(aiAvailability_, currentAIAvailability(), &AppModel::aiAvailabilityChanged); });

    loadFinds();
    scheduleStatsTimer();
    scheduleDatabaseCheck(databaseCheckRetry);
    // Otherwise the caller starts background work later through `startBackgroundWork`.
    if (backgroundWork == BackgroundWork::now) {
        startBackgroundWork();
    }
}

void AppModel::startBackgroundWork() {
    if (!started_ || backgroundWorkStarted_) {
        return;
    }
    // The flag is set before `allowBacklog`, which starts the backlog only once this flag is true.
    backgroundWorkStarted_ = true;
    ai_->refreshAvailability();
    allowBacklog();
    recoverSegmentsAndRecord();
}

void AppModel::wireRecorder() {
    Recorder::Events events;
    events.status = [this](const RecorderStatus& status) { recorderStatus(status); };
    events.skip = [this](const SkipReason& reason) { recorderSkip(reason); };
    events.saved = [this](const ostrel::FrameSummary& frame, const std::optional<std::string>& project) {
        recorderSaved(frame, project);
    };
    events.policy = [this](const ostrel::CapturePolicy& policy) { recorderPolicy(policy); };
    events.userStopped = [this] { recorderUserStopped(); };
    events.picturesUnavailable = [this](const std::string& reason) {
        picturesUnavailable_ = QString::fromStdString(reason);
    };
    events.saving = [this](const SavingIssue& issue) {
        assign(savingIssue_, issue, &AppModel::savingIssueChanged);
        if (onStatusChange) {
            onStatusChange();
        }
    };
    // Every handler captures `this`, which is sound because the recorder is owned by the model and
    // goes with it.
    recorder_->setEvents(std::move(events));
}

void AppModel::recorderStatus(const RecorderStatus& status) {
    assign(status_, status, &AppModel::statusChanged);
    // Activity tracking follows the recorder: it is enabled only while the recorder records.
    if (status.kind == RecorderStatus::Kind::recording) {
        tracker_->setEnabled(true);
        // Most applications offer their accessibility tree only while the desktop's accessibility is on.
        services_.accessibility.keepSwitchedOn();
    } else {
        tracker_->setEnabled(false);
        if (status.kind == RecorderStatus::Kind::needsPermission) {
            refreshPermissions();
        }
    }
    if (onStatusChange) {
        onStatusChange();
    }
}

void AppModel::recorderSkip(const SkipReason& reason) {
    // Accessibility may have come on since it was last read (we switch it on ourselves): what the
    // status says of a skip must follow what holds now.
    assign(accessibilityPermission_, services_.accessibility.isTrusted(),
           &AppModel::accessibilityPermissionChanged);
    assign(skipReason_, reason, &AppModel::skipReasonChanged);
    noteUnrecordedBrowser(reason);
}

void AppModel::noteUnrecordedBrowser(const SkipReason& reason) {
    using Reason = UnrecordedBrowser::Reason;
    // `unknownBrowser` maps to `privateWindowsUnknown` and `noPageAddress` to `noPageAddress`.
    // Every other skip kind maps to `noTree`.
    const Reason why = reason.kind == SkipReason::Kind::unknownBrowser  ? Reason::privateWindowsUnknown
                       : reason.kind == SkipReason::Kind::noPageAddress ? Reason::noPageAddress
                                                                        : Reason::noTree;
    // The list keeps at most one entry per app ID. An entry is replaced when its name or reason
    // changes, and the signal is emitted only when something actually changed.
    if (reason.namesBrowser() && !reason.appID.empty()) {
        const UnrecordedBrowser browser{reason.appID, reason.appName, why};
        const auto known =
            std::find_if(unrecordedBrowsers_.begin(), unrecordedBrowsers_.end(),
                         [&](const UnrecordedBrowser& listed) { return listed.id == browser.id; });
        if (known == unrecordedBrowsers_.end()) {
            unrecordedBrowsers_.push_back(browser);
            emit unrecordedBrowsersChanged();
        } else if (*known != browser) {
            *known = browser;
            emit unrecordedBrowsersChanged();
        }
    }
}

void AppModel::listRunningBrowsers() {
    // The desktop alone tells which browsers' private windows cannot be told apart: those running are
    // listed from the start, not only once one comes to the front.
    const ostrel::PrivacySettings rules = WindowJudge::settings(settings_->recorderConfig());
    for (const platform::RunningApplication& application : services_.workspace.runningApplications()) {
        // An application without a bundle ID cannot be classified or listed, so it is skipped.
        if (!application.bundleID) {
            continue;
        }
        const WindowKinds::Kind kind =
            WindowKinds::classify(application.bundleID, application.otherIDs, application.webBrowser,
                                  application.desktopFileKnown, application.runsThisProgram);
        // One that may be a browser is not named one before its windows were looked at.
        if (kind.browser && ostrel::WindowPrivacy::verdict(WindowJudge::describedFacts(kind), rules) ==
                                ostrel::WindowPrivacy::Verdict::unknownBrowser) {
            noteUnrecordedBrowser(SkipReason::unknownBrowser(application.name.value_or(*application.bundleID),
                                                             *application.bundleID));
        }
    }
}

void AppModel::recorderSaved(const ostrel::FrameSummary& frame, const std::optional<std::string>& project) {
    assign(lastSaved_, std::optional(frame), &AppModel::lastSavedChanged);
    // A browser recorded again (started anew with its tree) is no longer one to tell about.
    if (frame.appBundleID && std::erase_if(unrecordedBrowsers_, [&](const UnrecordedBrowser& browser) {
                                 return browser.id == *frame.appBundleID;
                             }) > 0) {
        emit unrecordedBrowsersChanged();
    }
    tracker_->noteCapturedFrame(frame.appBundleID, frame.windowTitle, project);
    countMomentsToday();
    scheduleSavedRefresh();
}

void AppModel::recorderPolicy(const ostrel::CapturePolicy& policy) {
    assign(policy_, policy, &AppModel::policyChanged);
    {
        // Retention reads `heavyWork` on its own queue, so the write is made under the shared
        // mutex.
        std::lock_guard lock(retentionInputs_->mutex);
        retentionInputs_->heavyWork = policy_.allowHeavyWork;
    }
    allowBacklog();
    if (onStatusChange) {
        onStatusChange();
    }
}

void AppModel::recorderUserStopped() {
    // The stored pause has no fixed end, so it survives restarts until the user resumes recording.
    settings_->setPausedUntil(pausedUntilResumed);
    recorder_->setBlock(Recorder::Block::paused, true);
    schedulePauseTimer();
}

void AppModel::allowBacklog() {
    // Whether the backlog is allowed follows `ocrNow` even before background work starts. Actually
    // starting it waits for background work.
    backlog_->setAllowed(policy_.ocrNow);
    if (policy_.ocrNow && backgroundWorkStarted_) {
        backlog_->start();
    }
}

void AppModel::powerChanged(const ostrel::PowerSnapshot& snapshot) {
    assign(powerSnapshot_, snapshot, &AppModel::powerSnapshotChanged);
    recorder_->updatePower(snapshot);
}

void AppModel::systemEvent(SystemEventsMonitor::Event event) {
    using Event = SystemEventsMonitor::Event;
    using Block = Recorder::Block;
    // Locking, sleep and an inactive session all close the app lock at once. The matching wake
    // events never reopen it, so the next window asks again. Quick search is hidden on lock,
    // screensaver and inactive session.
    switch (event) {
    case Event::locked:
        recorder_->setBlock(Block::locked, true);
        appLock_->setUnlockedUntil(std::nullopt);
        hideQuickSearch();
        break;
    case Event::unlocked:
        recorder_->setBlock(Block::locked, false);
        break;
    case Event::screensaverStarted:
        recorder_->setBlock(Block::screensaver, true);
        hideQuickSearch();
        break;
    case Event::screensaverStopped:
        recorder_->setBlock(Block::screensaver, false);
        break;
    case Event::willSleep:
        recorder_->setBlock(Block::asleep, true);
        appLock_->setUnlockedUntil(std::nullopt);
        break;
    case Event::didWake:
        recorder_->setBlock(Block::asleep, false);
        // Displays may have changed while asleep, so the recorder looks at them again. Power is
        // reread for the same reason.
        recorder_->displaysChanged();
        power_->refresh();
        // The pause timer's wait stood still while the machine slept.
        schedulePauseTimer();
        break;
    case Event::screensSlept:
        recorder_->setBlock(Block::displayAsleep, true);
        break;
    case Event::screensWoke:
        recorder_->setBlock(Block::displayAsleep, false);
        recorder_->displaysChanged();
        break;
    case Event::sessionInactive:
        recorder_->setBlock(Block::sessionInactive, true);
        appLock_->setUnlockedUntil(std::nullopt);
        hideQuickSearch();
        break;
    case Event::sessionActive:
        recorder_->setBlock(Block::sessionInactive, false);
        break;
    }
}

void AppModel::hideQuickSearch() {
    if (windows_) {
        windows_->hideQuickSearch();
    }
}

void AppModel::wireRetention() {
    {
        std::lock_guard lock(retentionInputs_->mutex);
        retentionInputs_->policy = settings_->retentionPolicy();
        retentionInputs_->heavyWork = policy_.allowHeavyWork;
    }
    // These run on the retention queue: they read only the locked inputs and the recorder's queue.
    retention_->policyProvider = [inputs = retentionInputs_] {
        std::lock_guard lock(inputs->mutex);
        return inputs->policy;
    };
    retention_->heavyWorkAllowed = [inputs = retentionInputs_] {
        std::lock_guard lock(inputs->mutex);
        return inputs->heavyWork;
    };
    // This reads the recorder's open segments, so retention does not rewrite a segment that is
    // still being written.
    retention_->openSegmentPaths = [this] { return recorder_->openSegmentPaths(); };
    retention_->onFinished = [this] {
        emit retentionHeldBackChanged();
        refreshStats();
    };
}

void AppModel::recoverSegmentsAndRecord() {
    StoreHub& hub = *hub_;
    platform::VideoFiles& files = services_.videoFiles;
    // Blocks on the store's queues, so it runs on a worker thread.
    segmentRecovery_ = QtConcurrent::run([&hub, &files] { SegmentManager::recoverOpenSegments(hub, files); });
    whenFinished(segmentRecovery_, this, [this](const QFuture<void>&) {
        // Retention's start-up clean-up rewrites the segments that deletions finished at this start
        // touched; one still open from a stopped run can be rewritten only once it is closed here.
        retention_->start();
        // Until the first-run tour is completed, the recorder keeps its stopped block and records
        // nothing.
        if (settings_->onboardingCompleted()) {
            refreshPermissions();
            recorder_->setBlock(Recorder::Block::stopped, false);
        }
        refreshStats();
    });
}

} // namespace vesperline
