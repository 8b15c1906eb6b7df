#pragma once

#include "Platform/DisplayFilter.h"
#include "Platform/DisplaySample.h"
#include "Platform/DisplayStreamConfiguration.h"
#include "Platform/DisplayStreamError.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace vesperline::platform {

// A running capture of one display: samples arrive on the stream's own thread, at most one per
// configured interval, and only when something changed. Started once; a stopped stream is not
// started again. Every operation may be called from any thread; `stop` and destruction also from
// inside the stream's own handlers.
class DisplayStream {
  public:
    using Output = std::function<void(const DisplaySample&)>;
    // Called once, on the stream's thread, when the stream stops by itself.
    using StopHandler = std::function<void(const DisplayStreamError&)>;
    // Called on the stream's thread right before each picture is taken: what the receiver reads then
    // and what it reads when the sample arrives bracket the instant of the picture. It is told the
    // windows' version (`DisplaySample::windowsVersion`) the picture will carry, where the stream knows it.
    using GrabHandler = std::function<void(std::optional<std::uint64_t> windowsVersion)>;

    virtual ~DisplayStream() = default;

    // Starts delivering to `output`. Throws DisplayStreamError; nothing runs after a failed start.
    virtual void start(const DisplayStreamConfiguration& configuration, const DisplayFilter& filter,
                       Output output, StopHandler onStop) = 0;
    // Set before `start`; a stream without one takes its pictures all the same.
    virtual void setGrabHandler(GrabHandler handler) = 0;
    // Takes effect from the next sample; never fails.
    virtual void updateConfiguration(const DisplayStreamConfiguration& configuration) = 0;
    // A filter other than the last picture's brings a new picture blanked by it, changed or not (once
    // the pictures are not held), so that the receiver need not wait for the screen to change to get
    // one it may keep. Never fails.
    virtual void updateFilter(const DisplayFilter& filter) = 0;
    // While held the stream takes no picture: what changes meanwhile adds up, and the first picture
    // after the hold shows all of it. A new stream is not held. Never fails.
    virtual void holdPictures(bool held) = 0;
    // Ends the stream; neither handler is called once it returns. Never fails.
    virtual void stop() = 0;
};

} // namespace vesperline::platform
