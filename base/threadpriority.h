#ifndef THREADPRIORITY_H
#define THREADPRIORITY_H

// Puts the calling thread below the threads that keep the process's priority,
// the GUI thread first of all: a thread that serves peers on the network must
// not take the touch screen's time, however hard they push.
//
// On Linux, Qt's thread priorities map to SCHED_OTHER's single static
// priority and change nothing, except IdlePriority (SCHED_IDLE), which leaves
// a thread almost nothing while anything else runs. A nice value is per
// thread on Linux and may be raised without privileges: 10 above a busy
// thread on the same core, a thread gets about a tenth of that core.

#include <QtGlobal>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

constexpr int kBackgroundNiceSteps = 10;

// True when the thread now runs kBackgroundNiceSteps nice steps (at most up
// to 19) below where it ran.
inline bool lowerThreadPriority()
{
#ifdef Q_OS_LINUX
    const auto thread = id_t(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (now == -1 && errno != 0)
        return false;
    return setpriority(PRIO_PROCESS, thread, qMin(19, now + kBackgroundNiceSteps)) == 0;
#else
    return false;
#endif
}

#endif // THREADPRIORITY_H
