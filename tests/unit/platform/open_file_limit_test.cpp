#include "platform/linux/open_file_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillfen {
namespace {

// Under `ulimit -n 8` GLib would end the launcher before its window ("Creating pipes for
// GWakeup"): the limit is raised where the hard limit allows, and told where it does not.
TEST(OpenFileLimit, ALowLimitIsRaisedWhereTheHardLimitAllowsAndToldWhereItDoesNot) {
  for (const rlim_t hard : {rlim_t{8}, RLIM_INFINITY}) {
    SCOPED_TRACE(hard);
    const pid_t child = ::fork();
    if (child == 0) {
      rlimit limit{8, hard == RLIM_INFINITY ? rlim_t{4096} : hard};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        ::_exit(10);
      }
      const auto told = linux_platform::raiseOpenFileLimit();
      ::getrlimit(RLIMIT_NOFILE, &limit);
      if (hard == 8) {
        ::_exit(told == 8L && limit.rlim_cur == 8 ? 0 : 1);
      }
      ::_exit(!told && limit.rlim_cur == linux_platform::kFewestOpenFiles ? 0 : 2);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace quillfen
