// The system's errors as a report tells them: the common causes in the
// tool's own words, with the system's after them; any other in the
// system's words alone.

#include "assembly/base/system_reasons.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace quirefold::testing {
namespace {

struct reason_case {
  const char* name;
  int error;            // errno
  const char* leading;  // the tool's sentence; null for none
};

class system_reason_test : public ::testing::TestWithParam<reason_case> {};

TEST_P(system_reason_test, leads_with_the_tool_s_words_for_common_causes) {
  const std::error_code error(GetParam().error, std::generic_category());
  const std::string words = error.message();
  const std::string reason = system_reason(error).toStdString();
  if (GetParam().leading == nullptr) {
    EXPECT_EQ(reason, words);
  } else {
    EXPECT_EQ(reason, std::string(GetParam().leading) + " (" + words + ")");
  }
}

INSTANTIATE_TEST_SUITE_P(
    errors, system_reason_test,
    ::testing::Values(
        reason_case{"read_only", EROFS, "the disk is read-only, nothing can be saved there"},
        reason_case{"no_space", ENOSPC, "the disk is full"},
        reason_case{"quota", EDQUOT, "the disk is full"},
        reason_case{"access", EACCES, "permission denied: this user may not do that there"},
        reason_case{"not_permitted", EPERM, "permission denied: this user may not do that there"},
        reason_case{"busy", EBUSY, "the file is in use by another program"},
        reason_case{"text_busy", ETXTBSY, "the file is in use by another program"},
        reason_case{"too_long", ENAMETOOLONG,
                    "the path is longer than the system takes: move the folder up or shorten "
                    "names"},
        reason_case{"missing", ENOENT, nullptr}, reason_case{"input_output", EIO, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing
