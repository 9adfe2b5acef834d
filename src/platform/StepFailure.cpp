#include "platform/StepFailure.h"

#include "platform/Memory.h"
#include "platform/MsgBox.h"

#include <cstddef>
#include <system_error>

#if defined(__linux__)
#include <pthread.h>
#include <sys/mman.h>
#endif

namespace platform {

namespace {

// Whether the address space still has room for the stack of a new thread,
// mapped as the C library maps it.
bool RoomForAThreadStack() {
#if defined(__linux__)
  std::size_t size = std::size_t{8} << 20;
  pthread_attr_t attr;
  if (::pthread_getattr_default_np(&attr) == 0) {
    std::size_t stack = 0;
    if (::pthread_attr_getstacksize(&attr, &stack) == 0 && stack > 0) size = stack;
    ::pthread_attr_destroy(&attr);
  }
  void* block = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return false;
  ::munmap(block, size);
#endif
  return true;
}

} // namespace

bool IsThreadStartFailure(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    return e.code() == std::errc::resource_unavailable_try_again;
  } catch (...) {
    return false;
  }
}

void ReportThreadStartFailure() {
  // The system gives the same error for both causes.
  if (RoomForAThreadStack())
    MsgBox(kThreadStartMessage);
  else
    ReportOutOfMemory();
}

bool ReportStepFailure(std::exception_ptr error) {
  if (IsOutOfMemory(error)) {
    ReportOutOfMemory();
    return true;
  }
  if (IsThreadStartFailure(error)) {
    ReportThreadStartFailure();
    return true;
  }
  return false;
}

bool RunStep(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (...) {
    if (!ReportStepFailure(std::current_exception())) throw;
    return false;
  }
}

} // namespace platform
