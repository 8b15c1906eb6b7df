#pragma once

#include "Capture/WindowList.h"
#include "Platform/DisplayCapture.h"
#include "Platform/SampleRegions.h"
#include "Rules/FrameGate.h"
#include "Rules/ScreenWindow.h"
#include "Rules/TileMask.h"
#include "Support/BGRAImage.h"
#include "Support/Time.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vesperline {

// Receives the samples of one display's stream and keeps only what the recorder needs at its next
// tick: the newest picture and when it came, how much of the screen changed since the recorder last
// looked, the browser windows seen right after that picture and right before it (where the stream
// announces its pictures; else with the picture before), and a short history of per-sample change
// that tells continuously moving content (video) apart. It decides nothing itself.
//
// Samples arrive on the stream's thread; the recorder reads and consumes on its queue. Every
// operation takes the capturer's lock itself, so reading and consuming the change state is one step
// with respect to a sample arriving. A stopped capturer is not started again.
class DisplayCapturer final : public std::enable_shared_from_this<DisplayCapturer> {
  public:
    // What the recorder takes of the newest picture.
    struct Snapshot {
        std::shared_ptr<const ostrel::BGRAImage> image; // none when there is no picture
        double dirtyFraction = 0;                       // changed share since the last take, at most 1
        ostrel::TileMask drawnTiles; // where the stream said the screen changed since the last take
        double width = 0;
        double height = 0;
        double latestAt = 0; // uptime when the picture arrived
        // Read when the picture arrived, after it was taken.
        std::vector<ostrel::ScreenWindow> latestWindows;
        // Read before the picture was taken: right before it where the stream says when, else with
        // the picture before; absent before the first.
        std::optional<std::vector<ostrel::ScreenWindow>> previousWindows;
        // Where the picture shows what, as the stream told it; absent when it did not.
        std::optional<platform::SampleRegions> regions = std::nullopt;
        // The filter the stream blanked the picture by; absent when it did not say.
        std::optional<platform::DisplayFilter> filter = std::nullopt;
    };

    struct ChangeState {
        bool changed = false;
        double dirtyAccumulated = 0; // may exceed 1
        // Pictures received since the capturer was made: a new one is a new look at the screen.
        std::uint64_t pictures = 0;
        // Of them, those whose windows may differ from the picture's before (the stream said they
        // changed, or did not say): a new one may show a window not judged yet.
        std::uint64_t windowChanges = 0;
    };

    // Called when the stream stops by itself, on a thread of the stream's choosing.
    using StopHandler = std::function<void(DisplayCapturer&, const platform::DisplayStreamError&)>;
    // Called after a new picture was received, on the stream's thread; `released` for the first one
    // after a hold ended: the picture of all that changed while held; `noticeable` when its windows may
    // have changed or the change since the last take reached what the gate counts as visible (a
    // blinking caret or a ticking clock's hand alone does not); `counted` when some of its change
    // counted towards that (not all of it fell where a look found a repeat); `sincePrevious`, the
    // seconds since the picture before (infinite for the first).
    using PictureHandler =
        std::function<void(bool released, bool noticeable, bool counted, double sincePrevious)>;

    static constexpr std::size_t dirtHistoryLength = 64;
    static constexpr double motionWindow = 30.0;
    static constexpr std::size_t motionMinimumEntries = 12;
    // A sample moves when it shows a visible change at all. Measured against a share of the whole
    // display, a terminal that keeps printing counted as moving on a small display and not on a
    // large one; a blinking caret or a ticking clock stays below it.
    static constexpr double motionDirt = ostrel::FrameGate::minimumDirtyFraction;
    static constexpr double motionShare = 0.8;

    static std::shared_ptr<DisplayCapturer> make(std::uint32_t displayID, platform::DisplayCapture& capture,
                                                 WindowList& windowList, const ostrel::Clock& clock);
    DisplayCapturer(const DisplayCapturer&) = delete;
    DisplayCapturer& operator=(const DisplayCapturer&) = delete;
    ~DisplayCapturer();

    std::uint32_t displayID() const { return displayID_; }

    // Set once, before `start`.
    void setOnStop(StopHandler onStop) { onStop_ = std::move(onStop); }
    void setOnPicture(PictureHandler onPicture) { onPicture_ = std::move(onPicture); }

    // Stream management. `start` throws the stream's DisplayStreamError and then keeps nothing.
    void start(const platform::DisplayFilter& filter,
               const platform::DisplayStreamConfiguration& configuration);
    void updateConfiguration(const platform::DisplayStreamConfiguration& configuration);
    void updateFilter(const platform::DisplayFilter& filter);
    // Stops the stream and forgets the frame state (the arrival time of the last picture stays).
    void stop();
    std::optional<platform::DisplayStreamConfiguration> lastConfiguration() const;
    bool isStreaming() const;
    // Holds the stream's pictures while none could be kept (see `DisplayStream::holdPictures`). A
    // started stream is not held.
    void holdPictures(bool held);
    bool picturesHeld() const;

    // The newest picture with the change since the last take, which it clears. The picture stays, so
    // a second take returns it again with no change. Empty when there is no picture.
    Snapshot latestFrame();
    // The filter the newest picture was blanked by; absent without a picture, or when the stream did
    // not say.
    std::optional<platform::DisplayFilter> latestFilter() const;
    // Reads the change state without clearing it.
    ChangeState changeState() const;
    void clearChange();
    // Gives back the changed share of a picture that was taken but not kept, so that the change
    // since the last kept picture goes on adding up. It marks no change: only a new picture does.
    void carryOverChange(double dirtyFraction);
    // The same for a picture blanked by a filter older than the one set last, which was not looked at:
    // the next picture, taken for the new filter, marks the change even where it tells nothing changed
    // (one that came since the take marks it at once).
    void carryOverToNextPicture(double dirtyFraction);
    // A look found a picture that repeats the last kept one; `tiles` are where it differs from it or
    // was drawn again meanwhile (less than the share a repeat may differ in): until `until` (uptime),
    // a change that falls only there is not counted again, so that what keeps changing in one place
    // (a clock, a caret, a counter) is not looked at again and again. A take ends it.
    void lookedAtRepeat(ostrel::TileMask tiles, double until);
    // Forgets the picture and the change state; the window lists and the history stay.
    void resetLatest();
    // Whether at least 80% of the 12 or more samples of the last 30 s changed 4% of the screen or more.
    bool isContinuouslyChanging(double now) const;

    // The 64-bit perceptual hash of a picture; 0 for one without pixels.
    static std::uint64_t frameHash(const ostrel::BGRAImageView& image);

    // The stream's deliveries; public so fake streams in tests reach the same code.
    void handleGrab(std::optional<std::uint64_t> windowsVersion);
    void handleSample(const platform::DisplaySample& sample);
    void handleStop(const platform::DisplayStream* stream, const platform::DisplayStreamError& error);

  private:
    struct Dirt {
        double time = 0;
        double dirt = 0;
    };

    DisplayCapturer(std::uint32_t displayID, platform::DisplayCapture& capture, WindowList& windowList,
                    const ostrel::Clock& clock);
    // What a sample changed: the share of the screen it says changed, and of that the share counted
    // towards the change since the last take (not what falls where a look found a repeat).
    struct Change {
        double fraction = 0;
        double counted = 0;
    };
    // Measures a complete sample's change and marks where it fell; under the lock.
    Change measure(const platform::DisplaySample& sample, double now);
    // Forgets the change since the last take; under the lock.
    void forgetChange();
    // The windows as the list reads them, read again unless the stream says they are as they were
    // when last read: a living screen whose windows stay put costs no read of them per picture.
    std::vector<ostrel::ScreenWindow> windowsAt(std::optional<std::uint64_t> windowsVersion);

    const std::uint32_t displayID_;
    platform::DisplayCapture& capture_;
    WindowList& windowList_;
    const ostrel::Clock& clock_;
    StopHandler onStop_;
    PictureHandler onPicture_;

    mutable std::mutex lock_;
    std::shared_ptr<platform::DisplayStream> stream_;
    std::shared_ptr<const ostrel::BGRAImage> latest_;
    std::optional<platform::SampleRegions> latestRegions_;
    std::optional<platform::DisplayFilter> latestFilter_;
    double latestAt_ = 0;
    std::vector<ostrel::ScreenWindow> latestWindows_;
    std::optional<std::vector<ostrel::ScreenWindow>> previousWindows_;
    bool hasWindowList_ = false;
    // Read right before the picture on its way was taken.
    std::optional<std::vector<ostrel::ScreenWindow>> windowsBeforeGrab_;
    // The windows last read, and the stream's windows' version then; none where it did not say.
    std::vector<ostrel::ScreenWindow> windowsRead_;
    std::optional<std::uint64_t> windowsReadAt_;
    double dirtyAccumulated_ = 0;
    // Where the stream said the screen changed since the last take.
    ostrel::TileMask drawnTiles_;
    // Where a change is not counted until `repeatUntil_`; see `lookedAtRepeat`.
    ostrel::TileMask repeatTiles_;
    double repeatUntil_ = 0;
    bool changed_ = false;
    // The next picture marks the change carried over; see `carryOverToNextPicture`.
    bool nextPictureChanges_ = false;
    std::uint64_t pictures_ = 0;
    // `pictures_` at the last take.
    std::uint64_t picturesAtTake_ = 0;
    std::uint64_t windowChanges_ = 0;
    // The windows' version of the newest picture; none where the stream did not say.
    std::optional<std::uint64_t> latestWindowsVersion_;
    std::deque<Dirt> recentDirt_;
    std::optional<platform::DisplayStreamConfiguration> lastConfiguration_;
    bool held_ = false;
    // A hold ended and no picture came since.
    bool released_ = false;
};

} // namespace vesperline
