// Keeping a moment: the image road (privacy, masks, hash, text, the repeat test, recognition, the
// segment and the store), the text-only road, skips, and the save.
#include "Capture/CaptureGeometry.h"
#include "Capture/Recorder.h"
#include "Rules/AppCatalog.h"
#include "Rules/FrameGate.h"
#include "Rules/FrameMasker.h"
#include "Rules/LineSplitter.h"
#include "Rules/PerceptualHash.h"
#include "Rules/PictureRegions.h"
#include "Rules/PictureTiles.h"
#include "Rules/ProjectInference.h"
#include "Rules/TitleMentions.h"
#include "Rules/WindowPrivacy.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Storage/MemoryStore.h"
#include "Store/FrameImageLoader.h"
#include "Store/StoreHub.h"
#include "Support/Graphemes.h"

#include <algorithm>
#include <limits>

namespace vesperline {

namespace {

// The active window's own part of the picture, in fractions of it; absent when the stream did not say.
std::optional<std::vector<ostrel::Rect>> activeWindowPart(const DisplayCapturer::Snapshot& snapshot) {
    if (!snapshot.regions) {
        return std::nullopt;
    }
    return ostrel::PictureRegions::relative(snapshot.regions->activeWindow, snapshot.width, snapshot.height);
}

// What of the window's rectangle (or all of the picture) is not the active window's own pixels: what
// lies over it (a panel, a switcher, a notification) and its frame, which recognition does not read.
// None when the stream did not say where the window shows.
std::vector<ostrel::RelativeRect> coveredParts(const DisplayCapturer::Snapshot& snapshot,
                                               const std::optional<ostrel::RelativeRect>& windowRect) {
    const std::optional<std::vector<ostrel::Rect>> own = activeWindowPart(snapshot);
    if (!own) {
        return {};
    }
    const ostrel::RelativeRect area = windowRect.value_or(ostrel::RelativeRect::full());
    std::vector<ostrel::RelativeRect> covered;
    for (const ostrel::Rect& part :
         ostrel::PictureRegions::outside({area.x, area.y, area.width, area.height}, *own)) {
        covered.push_back({part.x, part.y, part.width, part.height});
    }
    return covered;
}

// Whether the blanks of the picture, the stream's and `masks`, take a piece of the active window's
// own part: a window that may be drawn see-through over a hidden one is blanked where it lies over it,
// with its own text.
bool blanksActiveWindow(const DisplayCapturer::Snapshot& snapshot, const std::vector<ostrel::Rect>& masks) {
    const std::optional<std::vector<ostrel::Rect>> own = activeWindowPart(snapshot);
    if (!own) {
        return false;
    }
    std::vector<ostrel::Rect> blanks =
        ostrel::PictureRegions::relative(snapshot.regions->blanked, snapshot.width, snapshot.height);
    blanks.insert(blanks.end(), masks.begin(), masks.end());
    // Larger than the sliver a mask's padding reaches under the windows in front of it.
    constexpr double smallestPiece = 8;
    return ostrel::PictureRegions::takesPart(*own, blanks, smallestPiece / snapshot.width,
                                             smallestPiece / snapshot.height);
}

// The masks of the windows to hide less what the stream put back of the active window from its own
// contents: no hidden window's pixels lie there.
std::vector<ostrel::Rect> masksBesideRestored(const std::vector<ostrel::Rect>& masks,
                                              const DisplayCapturer::Snapshot& snapshot) {
    if (!snapshot.regions || snapshot.regions->restored.empty()) {
        return masks;
    }
    const std::vector<ostrel::Rect> restored =
        ostrel::PictureRegions::relative(snapshot.regions->restored, snapshot.width, snapshot.height);
    std::vector<ostrel::Rect> left;
    for (const ostrel::Rect& mask : masks) {
        const std::vector<ostrel::Rect> pieces = ostrel::PictureRegions::outside(mask, restored);
        left.insert(left.end(), pieces.begin(), pieces.end());
    }
    return left;
}

// Whether text read from the screen names a window that is not recorded (a launcher's list of windows):
// such a moment is not kept, nor its lines remembered.
bool namesAHiddenWindow(WindowJudge& judge, const RecorderConfig& config,
                        const std::vector<std::string>& lines) {
    return !lines.empty() && ostrel::TitleMentions::mentionsAny(lines, judge.hiddenTitles(config));
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

} // namespace

ostrel::Rect Recorder::displayBounds(std::uint32_t display) const {
    for (const platform::DisplayInfo& info : displays_) {
        if (info.id == display) {
            return info.bounds;
        }
    }
    return {};
}

bool Recorder::foundUnexpectedBrowser(const FrontmostApp& app, bool webDocument, const std::string& context) {
    const std::optional<SkipReason> reason = judge_.unexpectedBrowser(app, webDocument);
    if (reason) {
        judgedFront(context, reason);
    }
    return reason.has_value();
}

void Recorder::judgedFront(const std::string& context, const std::optional<SkipReason>& failure) {
    if (failure) {
        frontSkip_ = std::pair(context, *failure);
        setSkip(*failure);
    } else {
        frontSkip_.reset();
        setSkip(SkipReason::none());
    }
}

std::vector<std::string> Recorder::readLines(const std::optional<platform::AccessibleElement>& element,
                                             const std::optional<ostrel::Rect>& frame, bool browser,
                                             WindowInspector::Text& read) {
    // Of a browser's window only its page: its tab strip and address bar name other pages.
    read = element ? inspector_.readText(*element, frame, WindowInspector::readTextMaxNodes,
                                         WindowInspector::readTextMaxCharacters,
                                         WindowInspector::readTextSeconds, browser)
                   : WindowInspector::Text{};
    return ostrel::LineSplitter::lines(read.text, maxLineCharacters, maxLines);
}

void Recorder::captureFrame(std::uint32_t display, DisplayCapturer& capturer, bool isActive,
                            const FrontmostApp& app, const WindowSnapshot& window, const std::string& context,
                            double now, ostrel::Time date, bool inputSinceLastCapture) {
    const DisplayCapturer::Snapshot snapshot = capturer.latestFrame();
    if (!snapshot.image) {
        return;
    }
    DisplayState state = states_.count(display) ? states_.at(display) : DisplayState{};
    // Every picture that is not kept ends here. It leaves `change` to the next one, so that the change
    // since the last kept picture adds up however many pictures were passed over meanwhile.
    const auto holdBack = [&](double change) {
        capturer.carryOverChange(change);
        states_[display] = state;
    };
    // A picture decided against counts as skipped; one held back while the screen settles (after a
    // privacy skip, a page waiting for its text) is looked at again and counted once decided.
    const auto passOver = [&](double change) {
        holdBack(change);
        ++pendingStats_.framesSkipped;
    };
    // A moment is kept whole or not at all: while its picture cannot be stored, none is kept.
    if (const std::optional<std::string> reason = services_.videoFiles.unavailableReason()) {
        setPicturesUnavailable(*reason);
        state.lastCaptureAt = now;
        passOver(0);
        return;
    }
    const ostrel::Rect bounds = displayBounds(display);
    ostrel::AppCategory category = ostrel::AppCategory::normal;
    std::optional<ostrel::RelativeRect> windowRect;
    std::optional<std::string> url;
    std::optional<std::uint32_t> frontWindow;
    // Nothing of this picture is kept, nor any picture until the screen shows something new.
    const auto dropForPrivacy = [&] {
        capturer.resetLatest();
        state.lastCaptureAt = now;
        state.privacySkipAt = now;
        state.privacyClearAt.reset();
        passOver(0);
    };
    // Judged also while a privacy skip holds the pictures back: a window that may be shown again is
    // let through the streams, which then take the new picture the hold waits for.
    if (isActive) {
        category = ostrel::AppCatalog::category(app.bundleID);
        if (window.frame) {
            windowRect = CaptureGeometry::relativeWindowRect(*window.frame, bounds);
        }
        const WindowJudge::Front check = judge_.front(app, window, config_, now);
        judgedFront(context, check.failure);
        if (check.failure) {
            dropForPrivacy();
            return;
        }
        url = check.url;
        frontWindow = check.windowID;
        publishJudgement();
    }
    // After a privacy skip, no picture that may still show what was private.
    if (state.privacySkipAt &&
        !(snapshot.latestAt > state.privacyClearAt.value_or(std::numeric_limits<double>::infinity()))) {
        holdBack(snapshot.dirtyFraction);
        return;
    }

    // Where the front window shows its page, read only when the judge wants it.
    const auto pageShown = [&]() -> std::optional<ostrel::Rect> {
        return window.element ? pageArea_.frame(*window.element, window.title, {}) : std::nullopt;
    };
    // Every browser window on this display, frontmost or not, is judged and hidden unless allowed.
    const WindowJudge::Picture judged =
        judge_.picture(snapshot.previousWindows, snapshot.latestWindows, bounds, maskPadding, config_, now,
                       {frontWindow, pageShown});
    const ostrel::WindowPrivacy::VerdictMap& verdicts = judged.verdicts;
    const std::optional<std::vector<ostrel::Rect>>& masks = judged.masks;
    // A picture is kept only as blanked by what the judge knows now: one taken before a window came
    // (a prompt mapped between two ticks), or before a verdict changed, waits for the picture the
    // stream takes for the new judgement.
    publishJudgement();
    if (snapshot.filter != streamFilter()) {
        capturer.carryOverToNextPicture(snapshot.dirtyFraction);
        states_[display] = state;
        return;
    }
    if (!masks) {
        passOver(snapshot.dirtyFraction);
        return;
    }
    // The front window passed its own check but is hidden in this picture: it was judged by what it
    // showed with the picture before (the page it just left). A blank is no moment of the page it
    // shows now, so this picture is passed over and held back, and the next one is kept instead.
    if (frontWindow) {
        const auto verdict = verdicts.find(*frontWindow);
        if (verdict != verdicts.end() && ostrel::WindowPrivacy::needsMask(verdict->second)) {
            state.privacySkipAt = now;
            state.privacyClearAt = now;
            passOver(snapshot.dirtyFraction);
            return;
        }
    }
    std::vector<ostrel::Rect> blanks = masksBesideRestored(*masks, snapshot);
    // What shows other windows' titles (a panel's task list, a switcher) may show a hidden one's.
    if (snapshot.regions && judged.hidesAWindow) {
        const std::vector<ostrel::Rect> titles =
            ostrel::PictureRegions::relative(snapshot.regions->titles, snapshot.width, snapshot.height);
        blanks.insert(blanks.end(), titles.begin(), titles.end());
    }
    // While a site is excluded, of a browser's window only its page is kept: its tab strip names other
    // pages. No text the window is read for is lost with it.
    std::vector<ostrel::Rect> stored = blanks;
    stored.insert(stored.end(), judged.beyondPages.begin(), judged.beyondPages.end());
    std::optional<ostrel::BGRAImage> masked;
    if (!stored.empty()) {
        masked = ostrel::FrameMasker::mask(snapshot.image->view(), stored);
        if (!masked) {
            passOver(snapshot.dirtyFraction);
            return;
        }
    }
    const ostrel::BGRAImageView picture = masked ? masked->view() : snapshot.image->view();
    const std::uint64_t hash = DisplayCapturer::frameHash(picture);
    ostrel::PictureTiles tiles = ostrel::PictureTiles::of(picture);

    const bool ocrPreferred = category == ostrel::AppCategory::ocrPreferred;
    const bool readsTree = isActive && !(ocrPreferred && policy_.ocrNow);
    WindowInspector::Text read;
    const std::vector<std::string> lines = readLines(readsTree ? window.element : std::nullopt, window.frame,
                                                     isActive && judge_.isBrowser(app), read);
    if ((isActive && foundUnexpectedBrowser(app, read.webDocument, context)) ||
        namesAHiddenWindow(judge_, config_, lines)) {
        dropForPrivacy();
        return;
    }
    // A browser names a new page before its tree holds the page: the page's moment waits for its text,
    // a while, rather than be kept with recognised text that its later moments would only repeat.
    if (readsTree && window.element && read.complete && !read.shownPage && judge_.isBrowser(app) &&
        state.contextChangedAt && now - *state.contextChangedAt < pageTreeWait) {
        holdBack(snapshot.dirtyFraction);
        return;
    }
    const std::string& text = read.text;
    // Remembered even when the frame turns out to repeat the last one.
    std::vector<std::string> newLines = deduper_.filter(lines, context, date);
    const bool enoughText =
        ostrel::Graphemes::boundaries(text, enoughAccessibleText).size() > enoughAccessibleText;
    const bool readsPicture = !enoughText || ocrPreferred || read.unlistedContent;

    // Change is measured on the picture as it would be stored, against the last kept one.
    ostrel::PictureComparison comparison;
    comparison.hashDistance = state.lastHash
                                  ? std::optional(ostrel::PerceptualHash::distance(*state.lastHash, hash))
                                  : std::nullopt;
    comparison.newLines = static_cast<int>(newLines.size());
    comparison.changedShare = tiles.changedShare(state.lastTiles ? *state.lastTiles : ostrel::PictureTiles{});
    comparison.readsPicture = readsPicture;
    comparison.inputSinceLastCapture = inputSinceLastCapture;
    if (state.capturedContext == context && ostrel::FrameGate::isDuplicate(comparison)) {
        state.lastCaptureAt = now;
        if (state.lastTiles) {
            lookedAtRepeat(state, capturer, tiles.differing(*state.lastTiles), snapshot.drawnTiles, now);
        }
        // The kept picture stays what the next one is compared with: what this one changed is counted
        // again then, not added up.
        passOver(comparison.changedShare);
        return;
    }

    // Only the window's part of the picture is read, of a browser's only its page (where it shows a
    // web document: NetSurf and Links draw theirs themselves); a display that is not active is read
    // whole.
    std::optional<ostrel::RelativeRect> recognitionRect = windowRect;
    bool recognisable = readsPicture;
    if (readsPicture && isActive && judge_.isBrowser(app)) {
        const std::optional<ostrel::Rect> page =
            window.element ? pageArea_.frame(*window.element, window.title, read) : std::nullopt;
        recognitionRect =
            window.frame ? CaptureGeometry::recognitionRect(*window.frame, read.webDocument, page, bounds)
                         : std::nullopt;
        // A page too small to be read alone is not read at all: recognition would read the whole
        // picture instead.
        recognisable = recognitionRect && OCRService::recognitionRegion(*recognitionRect);
    }

    ostrel::TextSource source = lines.empty() ? ostrel::TextSource() : ostrel::TextSource::accessibility();
    ostrel::OCRState ocrState = ostrel::OCRState::notNeeded;
    // Only the window's own pixels are read, now or later.
    const std::vector<ostrel::RelativeRect> covered =
        isActive ? coveredParts(snapshot, windowRect) : std::vector<ostrel::RelativeRect>{};
    if (!recognisable) {
        ocrState = ostrel::OCRState::notNeeded;
    } else if (policy_.ocrNow && !ocr_.unavailableReason()) {
        const std::vector<std::string> ocrLines = ostrel::LineSplitter::lines(
            joined(ocr_.windowLines(picture, recognitionRect, covered)), maxLineCharacters, maxLines);
        if (namesAHiddenWindow(judge_, config_, ocrLines)) {
            deduper_.forget(newLines, context);
            dropForPrivacy();
            return;
        }
        const std::vector<std::string> newOCRLines = deduper_.filter(ocrLines, context, date);
        newLines.insert(newLines.end(), newOCRLines.begin(), newOCRLines.end());
        source.insert(ostrel::TextSource::ocr());
        ++pendingStats_.ocrRuns;
        ocrState = ostrel::OCRState::done;
    } else {
        // The OCR backlog reads it later, also once a recogniser that cannot be used now can be.
        ocrState = ostrel::OCRState::queued;
    }

    const std::optional<SegmentManager::Appended> position =
        segments_.append(picture, display, date, config_.imageQuality);
    if (!position && ocrState == ostrel::OCRState::queued) {
        ocrState = ostrel::OCRState::notNeeded; // no picture to read later
    }
    if (position && services_.pictures) {
        services_.pictures->keepNewest(position->path, position->index, picture);
    }
    const std::optional<std::string> title = isActive ? window.title : std::nullopt;
    const std::optional<std::string> bundleID = isActive ? app.bundleID : std::nullopt;
    const std::optional<std::string> name = isActive ? app.name : std::nullopt;
    const std::optional<std::string> project =
        isActive ? ostrel::ProjectInference::infer(bundleID, name, title, url, config_.projectRules)
                 : std::nullopt;

    ostrel::NewFrame frame;
    frame.timestamp = date;
    frame.displayID = display;
    frame.appBundleID = bundleID;
    frame.appName = name;
    frame.windowTitle = title;
    frame.url = url;
    frame.project = project;
    frame.perceptualHash = hash;
    frame.width = static_cast<std::int64_t>(snapshot.width);
    frame.height = static_cast<std::int64_t>(snapshot.height);
    frame.imageState = position ? ostrel::ImageState::segment : ostrel::ImageState::none;
    if (position) {
        frame.segmentID = position->segmentID;
        frame.segmentIndex = position->index;
    }
    frame.ocrState = ocrState;
    frame.textSource = source;
    frame.lines = std::move(newLines);
    // What the recognition of a later moment reads.
    frame.windowRect = recognitionRect;
    if (ocrState == ostrel::OCRState::queued) {
        frame.coveredParts = covered;
    }
    SavingIssue issue = position ? SavingIssue::none : picturesMissing();
    if (issue == SavingIssue::none && isActive && blanksActiveWindow(snapshot, blanks)) {
        issue = SavingIssue::windowPartlyBlanked;
    }
    saveFrame(frame, project, issue);

    // Advanced whether or not the insert succeeded.
    DisplayState kept;
    kept.lastCaptureAt = now;
    kept.lastHash = hash;
    kept.lastTiles = std::make_shared<const ostrel::PictureTiles>(std::move(tiles));
    kept.capturedContext = context;
    states_[display] = std::move(kept);
}

void Recorder::lookedAtRepeat(DisplayState& state, DisplayCapturer& capturer, ostrel::TileMask differing,
                              const ostrel::TileMask& drawn, double now) {
    // What keeps changing only where a repeat differs from the kept picture (a clock, a blinking caret,
    // a counter) is not looked at again until a screen that keeps moving would be kept again. With
    // those places go the places of the repeats found lately, so that a caret found on and then off
    // stays quiet, and those drawn again since the last look (a clock's colon, the same every second),
    // but never more than a repeat may differ in.
    constexpr double most = ostrel::FrameGate::duplicateDirtLimit;
    if (state.repeatTiles && now < state.repeatsUntil) {
        differing.addBelow(*state.repeatTiles, most);
    } else {
        state.repeatsUntil = now + std::max(ostrel::FrameGate::mediaFloor, policy_.heartbeat);
    }
    differing.addBelow(drawn, most);
    state.repeatTiles = std::make_shared<const ostrel::TileMask>(std::move(differing));
    capturer.lookedAtRepeat(*state.repeatTiles, state.repeatsUntil);
}

void Recorder::captureTextOnly(const FrontmostApp& app, const WindowSnapshot& window,
                               const std::string& context, std::uint32_t display, ostrel::Time date,
                               double now, double idle) {
    DisplayState state = states_.count(display) ? states_.at(display) : DisplayState{};
    const double elapsed =
        state.lastCaptureAt ? now - *state.lastCaptureAt : std::numeric_limits<double>::infinity();
    const bool sameContext = state.capturedContext == context;
    const bool due = sameContext ? elapsed >= policy_.heartbeat ||
                                       (idle >= textOnlyIdle && elapsed > idle &&
                                        elapsed >= std::max(textOnlyMinimumInterval, policy_.minInterval))
                                 : elapsed >= textOnlyContextDelay;
    if (!due) {
        return;
    }
    const WindowJudge::Front check = judge_.front(app, window, config_, now);
    judgedFront(context, check.failure);
    if (check.failure) {
        state.lastCaptureAt = now;
        states_[display] = state;
        return;
    }
    WindowInspector::Text read;
    const std::vector<std::string> lines =
        readLines(window.element, window.frame, judge_.isBrowser(app), read);
    const ostrel::Rect bounds = displayBounds(display);
    // No picture judged the other windows: they are judged here, as for one.
    if (!lines.empty()) {
        judge_.picture(std::nullopt, judge_.windowList().current(), bounds, 0, config_, now, {});
    }
    if (foundUnexpectedBrowser(app, read.webDocument, context) ||
        namesAHiddenWindow(judge_, config_, lines)) {
        state.lastCaptureAt = now;
        states_[display] = state;
        return;
    }
    std::vector<std::string> newLines = deduper_.filter(lines, context, date);
    if (sameContext && newLines.empty()) {
        state.lastCaptureAt = now;
        states_[display] = state;
        return;
    }
    const std::optional<std::string> project = ostrel::ProjectInference::infer(
        app.bundleID, app.name, window.title, check.url, config_.projectRules);
    ostrel::NewFrame frame;
    frame.timestamp = date;
    frame.displayID = display;
    frame.appBundleID = app.bundleID;
    frame.appName = app.name;
    frame.windowTitle = window.title;
    frame.url = check.url;
    frame.project = project;
    frame.width = static_cast<std::int64_t>(bounds.width);
    frame.height = static_cast<std::int64_t>(bounds.height);
    frame.imageState = ostrel::ImageState::none;
    frame.ocrState = ostrel::OCRState::notNeeded;
    frame.textSource = read.text.empty() ? ostrel::TextSource() : ostrel::TextSource::accessibility();
    frame.lines = std::move(newLines);
    if (window.frame) {
        frame.windowRect = CaptureGeometry::relativeWindowRect(*window.frame, bounds);
    }
    saveFrame(frame, project);
    state.lastCaptureAt = now;
    state.capturedContext = context;
    states_[display] = state;
}

void Recorder::skip(const SkipReason& reason, bool dropFrames, double now) {
    setSkip(reason);
    for (const auto& [display, capturer] : capturers_) {
        if (!dropFrames) {
            capturer->clearChange();
            continue;
        }
        capturer->resetLatest();
        DisplayState& state = states_[display];
        state.privacySkipAt = now;
        state.privacyClearAt.reset();
    }
}

SavingIssue Recorder::picturesMissing() {
    if (segments_.diskLow()) {
        return SavingIssue::picturesPausedForLowDisk;
    }
    if (const std::optional<std::string>& failure = segments_.pictureFailure()) {
        tellWhyNoPictures(*failure);
        return SavingIssue::picturesNotSaved;
    }
    return SavingIssue::none; // a busy encoder dropped this one picture
}

void Recorder::saveFrame(const ostrel::NewFrame& frame, const std::optional<std::string>& project,
                         SavingIssue issue) {
    std::int64_t id = 0;
    try {
        id = hub_.sync([&](ostrel::MemoryStore& store) { return store.insertFrame(frame); });
    } catch (const std::exception& error) {
        qCCritical(Log::storage, "Frame insert failed: %s", error.what());
        setSaving(savingIssueOf(std::current_exception()));
        return;
    }
    setSaving(issue);
    ++pendingStats_.framesSaved;
    ostrel::FrameSummary summary;
    summary.id = id;
    summary.timestamp = frame.timestamp;
    summary.displayID = frame.displayID;
    summary.appBundleID = frame.appBundleID;
    summary.appName = frame.appName;
    summary.windowTitle = frame.windowTitle;
    summary.url = frame.url;
    summary.imageState = frame.imageState;
    MainThread::post(mainContext_.get(), [callback = events_.saved, summary, project] {
        if (callback) {
            callback(summary, project);
        }
    });
}

} // namespace vesperline
