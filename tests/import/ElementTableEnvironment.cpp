// Every import test may meet an atom label, and a label is looked up in the
// element table, which start-up builds.  ctest runs each test in a process of
// its own, so the table is built here, before any test, instead of relying
// on an earlier test having built it.
#include "crystal/mAtom.h"

#include <gtest/gtest.h>

namespace {

class ElementTableEnvironment : public ::testing::Environment {
public:
  void SetUp() override { mAtom::InitAtom(); }
};

[[maybe_unused]] ::testing::Environment* const kElementTable =
    ::testing::AddGlobalTestEnvironment(new ElementTableEnvironment);

} // namespace
