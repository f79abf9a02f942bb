#pragma once

#include <functional>

// Runs work on a new thread that nobody joins: the bounded call's worker,
// which may outlive its caller. False when no thread could be started.
//
// On Windows the thread is the system's own, started as QThread starts its
// threads: libstdc++'s std::thread there goes through winpthreads, whose
// thread start read a null pointer under Wine when several probes started
// their bounded opens at once.
bool startDetachedThread(std::function<void()> work);
