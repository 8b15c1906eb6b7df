#pragma once

#include "Platform/DisplayFilter.h"
#include "Platform/SampleRegions.h"
#include "Support/BGRAImage.h"
#include "Support/Rect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vesperline::platform {

// One delivery of a display stream.
struct DisplaySample {
    // `complete` carries a new picture; `idle` says nothing changed and carries none.
    enum class Status { complete, idle };

    Status status = Status::complete;
    // Opaque BGRA at the stream's configured size, with excluded windows already blanked.
    std::shared_ptr<const ostrel::BGRAImage> image;
    // The parts that changed since the previous sample, in pixels of `image`; absent when the stream
    // cannot tell (everything counts as changed then).
    std::optional<std::vector<ostrel::Rect>> dirtyRects;
    // Where the picture shows what; absent from a stream that cannot tell.
    std::optional<SampleRegions> regions = std::nullopt;
    // The filter the picture was blanked by; absent from a stream that cannot tell, whose pictures
    // then match no filter.
    std::optional<DisplayFilter> filter = std::nullopt;
    // A count the stream raises whenever the server tells it a window may have changed (appeared,
    // moved, restacked, reshaped, changed a property): two pictures of one version saw the windows as
    // they were, and none changed between the grab handler's call and the picture. Absent from a stream
    // that cannot tell.
    std::optional<std::uint64_t> windowsVersion = std::nullopt;
};

} // namespace vesperline::platform
