// libvelmora-firstframe.so: preloaded (LD_PRELOAD) into a program that
// velmora-bench starts, it notes the moment the program's first frame reached
// the platform and the peak resident memory at that moment, then asks the
// program to quit through its own event loop.
//
// The moment is the return from the first QBackingStore::flush(): every
// QWidget window is painted into its backing store and shown by that call,
// which hands the pixels to the platform (offscreen: the window's image; xcb:
// the put-image or shared-memory request to the X server). Interposing the
// public call measures unmodified programs (the shipped velmora, the plain
// peer, the floors) at the same point, without hooks in the code measured.
// Widgets reach it through the dynamic linker (it lives in QtGui), so the
// preloaded definition below is the one they call; it forwards to Qt's.
//
// Environment: VELMORA_FRAME_FD (descriptor for the line
// "frame <CLOCK_MONOTONIC ns> <VmHWM kB>"), VELMORA_FRAME_STAY (set: do not quit).
#include <QBackingStore>
#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// VmHWM from /proc/self/status in kB, read without allocating through Qt.
long peakKb()
{
    char buf[4096];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    buf[n] = '\0';
    const char *hwm = std::strstr(buf, "VmHWM:");
    return hwm ? std::strtol(hwm + 6, nullptr, 10) : -1;
}

std::atomic<bool> seen{false};

}  // namespace

void QBackingStore::flush(const QRegion &region, QWindow *window, const QPoint &offset)
{
    using Flush = void (*)(QBackingStore *, const QRegion &, QWindow *, const QPoint &);
    static const Flush real =
        reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    if (!real)
        std::abort();
    real(this, region, window, offset);
    if (seen.exchange(true))
        return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long kb = peakKb();
    if (const char *fdText = std::getenv("VELMORA_FRAME_FD")) {
        char line[96];
        const int len = std::snprintf(line, sizeof line, "frame %lld %ld\n",
                                      static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, kb);
        const int fd = std::atoi(fdText);
        if (len > 0 && ::write(fd, line, size_t(len)) != len)
            std::perror("velmora-firstframe: write");
        ::close(fd);
    }
    // Quit as the program would on its own: through its event loop, after
    // the flush returns (exit() from here would be lost if exec() has not begun).
    if (!std::getenv("VELMORA_FRAME_STAY") && QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
}
