#pragma once
// Builds the element table (mAtom::InitAtom), which start-up builds, before
// the first test of an executable: atom labels are looked up in it, and
// ctest runs each test in a process of its own, so no test may rely on an
// earlier one having built it.  Include it from any test file of an
// executable that reads atom labels; the environment is registered once.
#include "crystal/mAtom.h"

#include <gtest/gtest.h>

namespace testsupport {

class ElementTableEnvironment : public ::testing::Environment {
public:
  void SetUp() override { mAtom::InitAtom(); }
};

inline ::testing::Environment* const kElementTable =
    ::testing::AddGlobalTestEnvironment(new ElementTableEnvironment);

}  // namespace testsupport
