#pragma once

#include "Capture/BrowserPageArea.h"
#include "Capture/DisplayCapturer.h"
#include "Capture/FrontmostTracker.h"
#include "Capture/OCRService.h"
#include "Capture/RecorderBlock.h"
#include "Capture/RecorderConfig.h"
#include "Capture/RecorderStatus.h"
#include "Capture/SkipReason.h"
#include "Capture/WindowInspector.h"
#include "Capture/WindowJudge.h"
#include "Capture/WindowSnapshot.h"
#include "Platform/Accessibility.h"
#include "Platform/DisplayCapture.h"
#include "Platform/Displays.h"
#include "Platform/TextRecognizer.h"
#include "Platform/UserIdle.h"
#include "Platform/VideoFiles.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"
#include "Rules/CapturePolicy.h"
#include "Rules/GateInput.h"
#include "Rules/LineDeduper.h"
#include "Rules/PictureTiles.h"
#include "Rules/PowerSnapshot.h"
#include "Runtime/SerialQueue.h"
#include "Runtime/SystemClock.h"
#include "Runtime/TimerSource.h"
#include "Storage/FrameSummary.h"
#include "Storage/NewFrame.h"
#include "Storage/StatsDelta.h"
#include "Store/SavingIssue.h"
#include "Store/SegmentManager.h"

#include <QFuture>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vesperline {

class FrameImageLoader;
class StoreHub;

// The capture controller: one instance for the whole run, made by the app model with the store hub.
// All of its state lives on the recorder queue; every public operation posts its work there and
// returns at once, except `suspendCapture` (a future that finishes when the work is done) and
// `openSegmentPaths` and `shutdown`, which wait for the queue. It records only while its set of
// blocks is empty: then a tick runs every second (every two in text-only capture) and one display
// stream runs per wanted display. A tick reads the window server and accessibility only when there
// is something new to look at: another application in front, a new picture, or a change, a window
// or a privacy skip still waiting; on a still screen it reads nothing, and the ticks rest (one every
// ten seconds) until a new picture or another application in front wakes them. While the user types
// and no picture could be kept before the heartbeat, the streams take none and the ticks read nothing.
// It tells the application what happens only through `Events`, always on the main thread, and only
// when something changed.
//
// Create and destroy it on the main thread.
class Recorder final {
  public:
    using Block = RecorderBlock;

    // Set before recording starts; each is called on the main thread with the value at posting time.
    struct Events {
        std::function<void(const RecorderStatus&)> status;
        std::function<void(const SkipReason&)> skip;
        // A stored moment and its project.
        std::function<void(const ostrel::FrameSummary&, const std::optional<std::string>&)> saved;
        std::function<void(const ostrel::CapturePolicy&)> policy;
        // The user ended the capture from the desktop's own controls; recording is paused.
        std::function<void()> userStopped;
        // Whether moments and their pictures reach the memory, after a save that changed it; none
        // again whenever recording starts.
        std::function<void(const SavingIssue&)> saving;
        // Why pictures cannot be stored (at all, or for now), before the `saving` event that says
        // so; again only when the reason changes.
        std::function<void(const std::string&)> picturesUnavailable;
    };

    // What the recorder remembers of one display between ticks. Times are seconds of uptime.
    struct DisplayState {
        std::optional<double> lastCaptureAt;
        std::optional<std::uint64_t> lastHash;
        // The last kept picture's tiles, masks applied: what tells how much a picture changed since.
        // Shared, so that the state is copied at every tick without them.
        std::shared_ptr<const ostrel::PictureTiles> lastTiles;
        // Where the repeats of the kept picture found lately differ from it or were drawn again: a
        // change that falls only there is not counted again until `repeatsUntil`.
        std::shared_ptr<const ostrel::TileMask> repeatTiles;
        double repeatsUntil = 0;
        std::optional<std::string> capturedContext;
        std::optional<std::string> pendingContext;
        std::optional<double> contextChangedAt;
        // The first context change not followed by a capture of the context shown.
        std::optional<double> firstContextChangeAt;
        std::optional<double> privacySkipAt;
        std::optional<double> privacyClearAt;
    };

    // The parts of the system the recorder reads and drives; they must outlive it.
    struct Services {
        platform::DisplayCapture& capture;
        platform::Displays& displays;
        platform::WindowServer& windowServer;
        platform::Workspace& workspace;
        platform::Accessibility& accessibility;
        platform::TextRecognizer& recognizer;
        platform::UserIdle& userIdle;
        platform::VideoFiles& videoFiles;
        FrontmostTracker& frontmost = FrontmostTracker::shared();
        TimerSource& timers = TimerSource::standard();
        const ostrel::Clock& clock = systemClock();
        // This process: its windows are never captured and its application is never recorded.
        std::int32_t ownPid = currentProcessID();
        // The user's languages, for text recognition.
        std::vector<std::string> preferredLanguages = OCRService::systemPreferredLanguages();
        // Free bytes of the data folder's disk, which new segments need.
        SegmentManager::FreeSpace freeSpace = SegmentManager::volumeFreeSpace;
        // Where the screens get their pictures: handed each picture as it is stored, if any.
        FrameImageLoader* pictures = nullptr;
    };

    static constexpr double tickDelay = 0.5;
    static constexpr double tickLeeway = 0.3;
    // Between ticks on a still screen, until something wakes them.
    static constexpr double restingTickInterval = 10;
    static constexpr double statsFlushInterval = 60;
    static constexpr double idleSegmentInterval = 120;
    static constexpr double permissionPollInterval = 3;
    static constexpr double firstRetryDelay = 3;
    static constexpr double longestRetryDelay = 60;
    static constexpr double widestStream = 3840;
    // Separates the application from the window title in a window's context key.
    static constexpr char contextSeparator = '\x1F';
    static constexpr double motionIdle = 8.0;
    // How far ahead pictures held while the user types are let go before the gate may want one: the
    // tick that lets the stream go and the tick that looks at what it took.
    static constexpr double pictureLookahead = 2.0;
    static constexpr double maskPadding = 2.0;
    static constexpr std::size_t maxLineCharacters = 40000;
    static constexpr std::size_t maxLines = 2000;
    // Accessibility text this long needs no recognition.
    static constexpr std::size_t enoughAccessibleText = 250;
    static constexpr double textOnlyContextDelay = 1.5;
    static constexpr double textOnlyIdle = 1.5;
    static constexpr double textOnlyMinimumInterval = 5.0;
    // How long a browser window that names a new page may go without the page in its accessibility
    // tree before its moment is kept with recognised text instead.
    static constexpr double pageTreeWait = 5.0;

    Recorder(StoreHub& hub, Services services);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void setEvents(Events events);

    // The one text recogniser, shared with the OCR backlog.
    const OCRService& ocr() const { return ocr_; }

    // The display configuration changed: open segments close and every stream starts again.
    void displaysChanged();
    // Another application came to the front: resting ticks wake.
    void frontmostChanged();
    // An application was launched; an excluded one is added to the streams' filters.
    void appLaunched(const platform::RunningApplication& application);
    void setBlock(Block block, bool applies);
    void updatePower(const ostrel::PowerSnapshot& power);
    void applyConfig(const RecorderConfig& config);
    // Holds capture and finishes every open segment; the future finishes when none is open.
    QFuture<void> suspendCapture();
    // Ends the hold and looks at the screen again; what was seen before it (the pictures and lines of
    // moments deleted meanwhile too) is not kept again until the screen changes.
    void resumeCapture();
    // Finishes the open segments in the background, so the views see every kept picture.
    void closeAllSegments();
    // The relative paths of the segment files still being written; waits for the queue.
    std::set<std::string> openSegmentPaths();
    // Waits until the recorder's work and the display-stream work it posted are done, each in turn,
    // until neither posts more: what a stream delivers in that work has arrived once it returns.
    void settle();
    // At termination: stops ticking, finishes every open segment and writes the pending counts
    // before it returns. The recorder is not used again.
    void shutdown();

    // The stream configuration of a display of `width` x `height` points at `scale` pixels per point:
    // at most 3840 pixels wide (aspect kept), both sides even.
    static platform::DisplayStreamConfiguration streamConfiguration(double width, double height, double scale,
                                                                    double interval);

    static std::int32_t currentProcessID();
    // "<application id or ?>\x1F<window title>": what the user looks at, for change detection.
    static std::string contextKey(const std::optional<std::string>& bundleID,
                                  const std::optional<std::string>& title);

  private:
    struct Handle;
    struct StreamResult {
        std::optional<platform::DisplayStreamError> error;
        std::map<std::uint32_t, std::shared_ptr<DisplayCapturer>> started;
    };

    // Control (Recorder.cpp).
    void evaluateBlocks();
    void stopCapture();
    void refreshPolicy();
    void startTimer();
    // A still screen: the ticks slow down until `wake`.
    void rest();
    void wake();
    // The next tick looks at the screen, and comes within a second.
    void lookAgain();
    void publishStatus();
    void setSkip(const SkipReason& reason);
    void flushStats(bool force);
    void tick();
    // Runs `block` on the recorder queue unless the recorder is gone.
    static void post(const std::shared_ptr<Handle>& handle, std::function<void(Recorder&)> block);
    // The same once the streams queue has done what it is doing now: a stream that stops while its
    // start is being reported is handled after that report.
    static void postAfterStreamWork(const std::shared_ptr<Handle>& handle,
                                    std::function<void(Recorder&)> block);
    template <typename Value> void postEvent(std::function<void(const Value&)> callback, Value value);
    void postEvent(std::function<void()> callback);

    // The tick (RecorderTick.cpp).
    // Whether what the last tick that looked at the screen found stands, with `app` still in front: no
    // window changed, nothing waits to be let go, settled or judged again, and no change came of the
    // user's input since; `idle` gives the user's idle time, asked only if needed.
    bool lookStands(const FrontmostApp& app, double now, const std::function<double()>& idle) const;
    // Whether a display changed visibly since its last kept picture.
    bool changedVisibly() const;
    // Whether, the windows as the last look found them, the gate would keep a display's change now or
    // hold its stream while the user types.
    bool gateWouldAct(const FrontmostApp& app, double now, double idle) const;
    // What the gate is told of `capturer`'s change since its last kept picture, with `state` as this
    // tick has it.
    ostrel::GateInput gateInput(const DisplayState& state, const DisplayCapturer& capturer, bool isActive,
                                const FrontmostApp& app, double now, double idle) const;
    // Per display, the pictures received whose windows may differ from the picture's before.
    std::map<std::uint32_t, std::uint64_t> windowChanges() const;
    // Whether every stream is held and may stay so with `app` still in front: the user types on
    // between heartbeats, and the window need not be read again until that ends.
    bool picturesStillWait(const FrontmostApp& app, double now, const std::function<double()>& idle) const;
    void tickDisplays(const FrontmostApp& app, const WindowSnapshot& window, const std::string& context,
                      double now, ostrel::Time date, double idle);
    // The stream of `display` took its picture once let go: looked at now when the tick that let it go
    // would have kept it and the picture is blanked by the judgement of now (else the stream takes
    // another for it, which the next tick looks at).
    void releasedPictureCame(std::uint32_t display);

    // Keeping a moment (RecorderCapture.cpp).
    void captureFrame(std::uint32_t display, DisplayCapturer& capturer, bool isActive,
                      const FrontmostApp& app, const WindowSnapshot& window, const std::string& context,
                      double now, ostrel::Time date, bool inputSinceLastCapture);
    // Tells the display's capturer where a picture found a repeat of the kept one differs from it, and
    // where the stream said it was `drawn` since the last look.
    void lookedAtRepeat(DisplayState& state, DisplayCapturer& capturer, ostrel::TileMask differing,
                        const ostrel::TileMask& drawn, double now);
    void captureTextOnly(const FrontmostApp& app, const WindowSnapshot& window, const std::string& context,
                         std::uint32_t display, ostrel::Time date, double now, double idle);
    void skip(const SkipReason& reason, bool dropFrames, double now);
    // `issue` is what a stored moment tells of saving: the pictures paused for a low disk, or none.
    void saveFrame(const ostrel::NewFrame& frame, const std::optional<std::string>& project,
                   SavingIssue issue = SavingIssue::none);
    void setSaving(SavingIssue issue);
    // Pictures cannot be stored at all, for `reason`: told once per reason, then as the saving issue.
    void setPicturesUnavailable(const std::string& reason);
    // Posts why pictures cannot be stored, once per reason.
    void tellWhyNoPictures(const std::string& reason);
    // What a moment kept without the picture it was meant to have tells (and why, through the
    // pictures-unavailable event).
    SavingIssue picturesMissing();
    std::vector<std::string> readLines(const std::optional<platform::AccessibleElement>& element,
                                       const std::optional<ostrel::Rect>& frame, bool browser,
                                       WindowInspector::Text& read);
    // A web document in the window of an application not taken as a browser: the moment, read
    // without a browser's checks, is not kept.
    bool foundUnexpectedBrowser(const FrontmostApp& app, bool webDocument, const std::string& context);
    // What the checks of the front window, showing `context`, found; a failure is said until the window
    // passes them or another context comes to the front, though the checks run only when a moment is due.
    void judgedFront(const std::string& context, const std::optional<SkipReason>& failure);
    ostrel::Rect displayBounds(std::uint32_t display) const;

    // Display streams (RecorderStreams.cpp).
    void reconcileStreams(bool refreshFilters, bool restart);
    void stopStreams();
    std::set<std::uint32_t> streamTargets();
    void streamWork(std::vector<std::shared_ptr<DisplayCapturer>> stopping, platform::DisplayFilter filter,
                    bool refreshFilters, std::map<std::uint32_t, std::shared_ptr<DisplayCapturer>> remaining,
                    std::set<std::uint32_t> start, double interval);
    void applyStreamResults(StreamResult result);
    void streamStopped(const std::shared_ptr<DisplayCapturer>& capturer,
                       const platform::DisplayStreamError& error);
    void handleStreamFailure(const platform::DisplayStreamError& error);
    void startPermissionTimer();
    void updateStreamInterval(const std::shared_ptr<DisplayCapturer>& capturer, double interval);
    platform::DisplayFilter streamFilter() const;
    // Tells the streams what the judge found last, when it changed: a picture blanked by anything
    // older is not kept.
    void publishJudgement();

    StoreHub& hub_;
    Services services_;
    OCRService ocr_;
    WindowInspector inspector_;
    WindowJudge judge_;
    BrowserPageArea pageArea_{inspector_};
    // The secure windows the streams were last told to blank.
    std::set<std::uint32_t> blankedSecureWindows_;
    // The windows the judge lets the pictures show; none before it first looked.
    std::set<std::uint32_t> allowedWindows_;
    SegmentManager segments_;
    // Text lines already stored per window context.
    ostrel::LineDeduper deduper_{24, 6000, 1800};

    Events events_;
    RecorderConfig config_;
    ostrel::PowerSnapshot power_;
    ostrel::CapturePolicy policy_;
    std::set<Block> blocks_{Block::stopped};
    bool running_ = false;
    bool holding_ = false;
    std::map<std::uint32_t, std::shared_ptr<DisplayCapturer>> capturers_;
    std::map<std::uint32_t, DisplayState> states_;
    // What the last tick that looked at the screen had in front and the pictures whose windows may
    // have changed received by then, per display; none while the next tick must look (a skip, a change
    // of settings or of policy).
    struct LookedAt {
        FrontmostApp app;
        std::map<std::uint32_t, std::uint64_t> windowChanges;
    };
    std::optional<LookedAt> lookedAt_;
    // A tick let a held stream go while the gate would keep what changed: the picture the stream
    // takes then is looked at as it comes, not a tick later.
    bool lookAtReleasedPicture_ = false;
    std::uint32_t activeDisplay_ = 0;
    // The displays as the current tick found them.
    std::vector<platform::DisplayInfo> displays_;
    bool streamsBusy_ = false;
    bool pendingReconcile_ = false;
    bool pendingFilterUpdate_ = false;
    bool pendingRestart_ = false;
    ostrel::StatsDelta pendingStats_;
    double lastFlush_ = 0;
    // The local day of the last flush, and when the next one begins.
    std::string statsDay_;
    ostrel::Time statsDayEnds_ = 0;
    SkipReason lastSkip_ = SkipReason::none();
    // The context whose window failed its checks last, and why.
    std::optional<std::pair<std::string, SkipReason>> frontSkip_;
    SavingIssue saving_ = SavingIssue::none;
    std::optional<std::string> picturesUnavailable_;
    std::optional<RecorderStatus> lastStatus_;
    double streamRetryDelay_ = firstRetryDelay;
    std::unique_ptr<TimerSource::Timer> timer_;
    // Whether the ticks rest; read by the streams' threads, which wake them with a new picture.
    const std::shared_ptr<std::atomic<bool>> resting_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<TimerSource::Timer> permissionTimer_;
    // Retries scheduled after stream failures, by the number they were given.
    std::map<std::uint64_t, std::unique_ptr<TimerSource::Timer>> retries_;
    std::uint64_t nextRetry_ = 0;

    std::unique_ptr<QObject> mainContext_; // stands for the recorder on the main thread
    std::shared_ptr<Handle> handle_;       // how stream work and stop reports find the recorder
    // Stream work: strictly one task after another, off the recorder queue. Destroyed (after its
    // blocks ran) before the window list its capturers read.
    SerialQueue streams_;
    SerialQueue queue_;
};

} // namespace vesperline
