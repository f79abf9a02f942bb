#include "link/detachedthread.h"

#include <memory>

#include <process.h>
#include <windows.h>

namespace {

unsigned __stdcall runWork(void *argument)
{
    const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()> *>(argument));
    (*work)();
    return 0;
}

}  // namespace

bool startDetachedThread(std::function<void()> work)
{
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    // _beginthreadex, not CreateThread: the work uses the C runtime.
    const uintptr_t handle = _beginthreadex(nullptr, 0, runWork, owned.get(), 0, nullptr);
    if (handle == 0)
        return false;
    owned.release();  // the thread owns it now
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    return true;
}
