// Our -lh5- streams, wrapped in an LHA archive, must be extracted unchanged by an
// independent decoder (lhasa).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/LhaArchive.h"
#include "../support/Subprocess.h"
#include "Lh5EncoderInputs.h"
#include "compress/Lh5Encoder.h"

namespace {

using namespace lh5test;

TEST(LhasaInterop, LhasaExtractsOurStreams) {
    const auto lhasa = FindInPath("lhasa");
    if (!lhasa) GTEST_SKIP() << "lhasa is not installed (tools/install-deps.sh test installs it)";

    const auto archive = std::filesystem::temp_directory_path() /
                         ("gate-lhasa-" + std::to_string(getpid()) + ".lzh");
    Lh5ParserOptions optimal;
    optimal.optimal = true;
    for (const auto& input : Lh5EncoderInputs()) {
        // An archiver stores empty files without compression; there is no stream to check.
        if (input.data.empty()) continue;
        for (const auto& options : {Lh5ParserOptions{}, optimal}) {
            SCOPED_TRACE(input.name + (options.optimal ? " (optimal)" : " (lazy)"));
            {
                std::ofstream out(archive, std::ios::binary);
                out << WriteLhaArchive("-lh5-", EncodeLH5(input.data, options), input.data,
                                       "member.bin");
            }
            // p: print the member to stdout; q: quiet, nothing else on stdout.
            const ProcessResult r = RunProcess({lhasa->string(), "-pq", archive.string()});
            EXPECT_EQ(r.exitCode, 0) << r.err;
            ASSERT_EQ(r.out.size(), input.data.size());
            EXPECT_TRUE(r.out == input.data);
        }
    }
    std::filesystem::remove(archive);
}

}  // namespace
