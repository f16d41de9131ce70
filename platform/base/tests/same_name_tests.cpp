// Two libraries loaded into one process that define the same internal name:
// each must call its own. With symbols left visible the dynamic linker binds
// both calls to the first library's definition.
#include <gtest/gtest.h>

#include <string>

extern "C" const char* kvxsamename_a_owner();
extern "C" const char* kvxsamename_b_owner();

TEST(SameNameLibrariesTest, EachCallsItsOwnInternalFunction) {
  EXPECT_EQ(std::string(kvxsamename_a_owner()), "a");
  EXPECT_EQ(std::string(kvxsamename_b_owner()), "b");
}
