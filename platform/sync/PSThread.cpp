#include "platform/sync/PSThread.h"

#include <sys/syscall.h>
#include <unistd.h>

uint32_t PSGetCurrentThreadId()
{
    thread_local const uint32_t tid = uint32_t(syscall(SYS_gettid));
    return tid;
}
