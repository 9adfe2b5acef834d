#pragma once
// The failures that end a step of the program as Cancel does, whatever the
// step was doing: memory that runs out (platform/Memory.h) and a thread that
// cannot be started (the system's thread or process limit, or no room for
// the thread's stack).  The step's data have been put back or freed by the
// time these are handled; the user is told why it ended, and the shown
// model stays.
#include <exception>
#include <functional>

namespace platform {

// The message of a step that could not start one of its threads.
inline constexpr char kThreadStartMessage[] = "The program could not start a thread to build this model.";

// True when `error` is a thread that could not be started: the
// std::system_error "resource temporarily unavailable" of std::thread.
bool IsThreadStartFailure(std::exception_ptr error);

// Tells the user that a thread could not be started: the memory message
// (kOutOfMemoryMessage) when the address space has no room left for a
// thread's stack, kThreadStartMessage otherwise (a limit on threads).
void ReportThreadStartFailure();

// When `error` ends a step as Cancel does (IsOutOfMemory or
// IsThreadStartFailure), tells the user why and gives true; gives false for
// any other error and for none.
bool ReportStepFailure(std::exception_ptr error);

// Runs `step` on the calling thread: true when it ran to its end, false
// when one of the failures above ended it (the user has been told).  Any
// other exception passes on.
bool RunStep(const std::function<void()>& step);

} // namespace platform
