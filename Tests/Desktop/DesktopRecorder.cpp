/*
 * Builds a Recorder for desktop tests on top of the X11 platform services and a store in
 * `dataFolder`. One X11 connection is opened and shared by the display, window-server, workspace
 * and idle services. `start` must run before recording: it recovers unfinished segments, then sets
 * events, then config, and finally lifts the stopped block.
 */
#include "DesktopRecorder.h"

#include "Store/SegmentManager.h"

namespace vesperline::desktoptest {

DesktopRecorder::DesktopRecorder(const std::filesystem::path& dataFolder)
    : x11_(platform::X11Connection::open()), displays_(x11_), windowServer_(x11_),
      workspace_(x11_, installed_), capture_(installed_), userIdle_(x11_),
      hub_(std::make_unique<StoreHub>(dataFolder)) {
    recorder_ = std::make_unique<Recorder>(*hub_, Recorder::Services{capture_, displays_, windowServer_,
                                                                     workspace_, accessibility_, recognizer_,
                                                                     userIdle_, videoFiles_, frontmost_});
}

DesktopRecorder::~DesktopRecorder() {
    // `recorder_` was built over `*hub_`, so it is destroyed first, before the store it uses.
    recorder_.reset();
    hub_.reset();
}

void DesktopRecorder::start(const RecorderConfig& config, Recorder::Events events) {
    // Recovery runs before the recorder is unblocked, so segments left open by an earlier run are
    // closed before new ones begin.
    SegmentManager::recoverOpenSegments(*hub_, videoFiles_);
    frontmost_.start(workspace_);
    recorder_->setEvents(std::move(events));
    recorder_->applyConfig(config);
    recorder_->setBlock(Recorder::Block::stopped, false);
}

} // namespace vesperline::desktoptest
