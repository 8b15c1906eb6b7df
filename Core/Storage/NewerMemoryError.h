#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ostrel {

// A memory written by a newer build, in a schema this one does not know: opened for writing, it
// would be changed in ways the newer build does not expect, so it is refused as it is.
class NewerMemoryError : public std::runtime_error {
  public:
    NewerMemoryError(std::int64_t version, std::int64_t known)
        : std::runtime_error("the memory has schema version " + std::to_string(version) + ", newer than " +
                             std::to_string(known)),
          version_(version) {}

    std::int64_t version() const { return version_; }

  private:
    std::int64_t version_;
};

} // namespace ostrel
