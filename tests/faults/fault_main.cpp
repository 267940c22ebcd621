// The fault tests' own entry: the mount namespace must be entered while the process has one
// thread, before GoogleTest or any test starts another.
#include <gtest/gtest.h>

#ifndef _WIN32
#include "support/private_mounts.hpp"
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
  zor::test::enter_private_mounts();
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
