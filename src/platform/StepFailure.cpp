#include "platform/StepFailure.h"

#include "platform/Memory.h"
#include "platform/MsgBox.h"

#include <cstddef>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

namespace {

// Whether the address space still has room for the stack of a new thread,
// mapped as the C library maps it.
bool RoomForAThreadStack() {
#if defined(__linux__)
  const auto size = static_cast<std::size_t>(DefaultThreadStackSize());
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
