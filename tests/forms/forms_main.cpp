#include <gtest/gtest.h>

#include "driver.h"

// The same window tests on every backend: the driver of the one this program is built with.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const auto backend = kovo::formstest::startTestBackend(argc, argv);
  return RUN_ALL_TESTS();
}
