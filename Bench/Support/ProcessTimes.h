// The processor time this process has used so far, all its threads and the kernel's work for them.
#pragma once

#include <sys/resource.h>

namespace benchsupport {

inline double processCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace benchsupport
