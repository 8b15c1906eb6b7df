#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace testsupport {

// Runs `work` in a child process, as a second run of the program would, and tells whether it ended
// killed by SIGKILL: `work` kills itself at the instant under test (see `killHere`). A child that
// finishes its work unkilled exits with status 0, one that throws with status 1. The child leaves
// at once, running no destructor or test teardown of the parent's copy.
inline bool killedInChild(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            work();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    if (child < 0) {
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Kills this process as `kill -9` would: nothing more runs, nothing is flushed.
[[noreturn]] inline void killHere() {
    ::kill(::getpid(), SIGKILL);
    ::pause();
    ::_exit(2);
}

} // namespace testsupport
