#pragma once

#include "Platform/DisplayStream.h"
#include "Platform/Linux/X11WindowApplications.h"

#include <cstdint>
#include <memory>
#include <thread>

namespace vesperline::platform {

// One RandR monitor captured on a thread of its own ("capture.<id>") over a connection of its own.
// It sleeps until the server reports damage (DAMAGE), then, no sooner than an interval after the last
// look, takes the damage recorded (read through XFIXES) and clips it to the monitor: no damage, no
// sample; nor when all of it lies behind blanks that stand as in the last sample (our own window
// animating), which it knows without reading the windows again while none was mapped, moved or
// restacked since. A still screen does not wake it. Otherwise it grabs the monitor through MIT-SHM, blanks
// what shows of every window of an excluded process, and of every window that is an excluded application by
// its own ids (another window of the same process may be another application), since X11 cannot leave windows
// out of a grab; the parts that opaque windows above hide stay as they are. Under a compositing manager no
// window hides another, and a blank takes what lies over it: there the active window's own pixels are put
// back from its own contents (XComposite), where nothing lies over it and it has drawn them itself since the
// server made its pixmap (DAMAGE): the server makes it a copy of the screen. It scales the picture to the
// configured size and delivers it with its changed rectangles and what shows where: the blanks, the windows
// that show other windows' titles, and the active window's own part. While a window of an excluded
// application is mapped the windows that show titles are blanked too. While the pictures are held it reads
// nothing: the server keeps the damage, and one damage event, until the hold ends.
//
// Privacy fails closed: the windows are read before and after the grab, and when a window to blank,
// or one above it, appeared, moved or changed its place in the stack meanwhile the sample is dropped
// (its damage is kept for the next one). A window that may be drawn translucent hides nothing. A
// RandR change or a lost connection stops the stream with an error.
class X11DisplayStream final : public DisplayStream {
  public:
    X11DisplayStream(std::uint32_t displayID, X11WindowApplications& applications);
    ~X11DisplayStream() override;
    X11DisplayStream(const X11DisplayStream&) = delete;
    X11DisplayStream& operator=(const X11DisplayStream&) = delete;

    void start(const DisplayStreamConfiguration& configuration, const DisplayFilter& filter, Output output,
               StopHandler onStop) override;
    void setGrabHandler(GrabHandler handler) override;
    void updateConfiguration(const DisplayStreamConfiguration& configuration) override;
    void updateFilter(const DisplayFilter& filter) override;
    void holdPictures(bool held) override;
    void stop() override;

  private:
    struct Scene;
    struct State;

    const std::uint32_t displayID_;
    X11WindowApplications& applications_;
    GrabHandler beforeGrab_;
    // Shared with the thread, which may outlive this object when it is destroyed from a handler.
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace vesperline::platform
