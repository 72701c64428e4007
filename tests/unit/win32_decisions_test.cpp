// What the Win32 backend makes of failed system calls: which failed file replacements it tries
// again, and when the single-instance mutex says that the program runs already.
#include <gtest/gtest.h>

#include "platform/win32/win32_decisions.h"

namespace zel::test {
namespace {

namespace decide = platform::win32::decide;

// These tests pin two pure decisions taken from an error code and one further fact, without making
// any system call. For a failed replacement, the error and the state of the target together say
// whether trying again can help. For the mutex, whether it was obtained and the error together say
// whether another instance runs.
TEST(Win32Decisions, OnlyAReplacementThatCanPassIsTriedAgain) {
  using decide::Target;
  const struct {
    const char* name;
    std::uint32_t error;
    // Settles the cases where access is denied, since that one error covers both passing and
    // lasting causes. It is not enough alone: Openable is tried again after a lock or a denial,
    // but not when the disk is full.
    Target target;
    bool tried_again;
  } cases[] = {
      {"a sharing violation", decide::kErrorSharingViolation, Target::Held, true},
      {"a range of it is locked", decide::kErrorLockViolation, Target::Openable, true},
      {"denied: another program has it open", decide::kErrorAccessDenied, Target::Held, true},
      {"denied: it is being deleted", decide::kErrorAccessDenied, Target::DeletePending, true},
      {"denied: held for a moment, opens now", decide::kErrorAccessDenied, Target::Openable, true},
      {"denied: gone since", decide::kErrorAccessDenied, Target::Gone, true},
      {"denied: a read-only file or a folder", decide::kErrorAccessDenied, Target::ReadOnlyOrFolder, false},
      {"denied: the folder's rights or Controlled Folder Access", decide::kErrorAccessDenied, Target::Denied, false},
      {"the disk is full", 112, Target::Openable, false},
      {"the path is gone", 3, Target::Gone, false},
  };
  for (const auto& c : cases) EXPECT_EQ(decide::replace_may_pass(c.error, c.target), c.tried_again) << c.name;
}

TEST(Win32Decisions, AMutexThatExistsOrMayNotBeOpenedMeansAnInstanceRuns) {
  // Getting the mutex does not settle it, as creating one that exists succeeds too; only the error
  // tells the two apart.
  EXPECT_FALSE(decide::instance_runs(true, 0)) << "the first instance made it";
  EXPECT_TRUE(decide::instance_runs(true, decide::kErrorAlreadyExists)) << "an instance runs";
  EXPECT_TRUE(decide::instance_runs(false, decide::kErrorAccessDenied)) << "an elevated instance runs";
  // A failure other than denied access is no sign of another instance.
  EXPECT_FALSE(decide::instance_runs(false, 8)) << "no memory for it: start without the guard";
}

}  // namespace
}  // namespace zel::test
