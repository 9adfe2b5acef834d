#pragma once
// Part of a test run in a fresh process: the test program run again for
// that one test, as the child of a death test in gtest's "threadsafe" style
// (the test up to the death test runs there too).  A process that runs Qt's
// threads is never forked: a fork could copy a lock another thread holds.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>

namespace freshchild {

// Runs `body` in the child of a death test and ends the child: status 0
// when every expectation in it held, else 1 with the failures on standard
// error, where the death test shows them.  The child's scratch folder, if
// it has one, goes first (its destructor does not run).
[[noreturn]] inline void EndWithExpectations(const std::function<void()>& body,
                                             const std::filesystem::path& scratch = {}) {
  ::testing::TestPartResultArray results;
  {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    body();
  }
  bool failed = false;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& r = results.GetTestPartResult(i);
    if (!r.failed()) continue;
    failed = true;
    std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
  }
  std::fflush(stderr);
  if (!scratch.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  }
  std::_Exit(failed ? 1 : 0);
}

}  // namespace freshchild
