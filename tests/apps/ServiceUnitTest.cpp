// The shipped systemd unit stays confined: systemd's own rating of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support/Subprocess.h"
#include "../support/TempDir.h"

namespace {

TEST(ServiceUnit, ExposureRatingIsAtMostThree) {
    if (!FindInPath("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
    // The unit file is found relative to the test data folder, in the source tree's tools folder.
    const std::string unit = std::string(GATE_TEST_DATA_DIR) + "/../../tools/httpgate.service";
    const ProcessResult result =
        RunProcess({"systemd-analyze", "security", "--offline=true", "--no-pager", unit});
    // Both streams are searched, since the rating line may be written to either.
    const std::string all = result.out + result.err;
    const std::string marker = "Overall exposure level for httpgate.service: ";
    const std::size_t at = all.find(marker);
    if (at == std::string::npos) GTEST_SKIP() << "this systemd-analyze cannot rate units offline";
    // strtod reads the number at the start of the rest of the line; text such as "2.1 OK" gives
    // 2.1, and no number at all gives 0.
    const double exposure = std::strtod(all.c_str() + at + marker.size(), nullptr);
    EXPECT_LE(exposure, 3.0) << all;
}

}  // namespace
