// The scene tests import CIF files and worksheets, whose atom labels are
// looked up in the element table that start-up builds; ctest runs each test
// in a process of its own, so the table is built here before any test.
#include "crystal/mAtom.h"

#include <gtest/gtest.h>

namespace {

class ElementTableEnvironment : public ::testing::Environment {
public:
  void SetUp() override { mAtom::InitAtom(); }
};

[[maybe_unused]] ::testing::Environment* const kElementTable =
    ::testing::AddGlobalTestEnvironment(new ElementTableEnvironment);

}  // namespace
