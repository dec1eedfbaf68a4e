// The gateway's arguments: MIN, --help, --version and everything else refused.
#include "shell/GatewayCommandLine.h"

#include <gtest/gtest.h>

namespace {

// MIN matches by its first three letters in any case. A help or version flag wins over it but
// leaves minimize set. The first unknown argument, even an empty one, makes a usage error and is
// reported. Arguments after --version are not looked at.
TEST(GatewayCommandLine, ArgumentsDecideWhatRuns) {
    const struct {
        std::vector<std::string> arguments;
        TGatewayCommand command;
        bool minimize;
        std::string bad;
    } cases[] = {
        {{}, TGatewayCommand::Run, false, ""},
        {{"MIN"}, TGatewayCommand::Run, true, ""},
        {{"minimized"}, TGatewayCommand::Run, true, ""},  // the first three letters count
        {{"--help"}, TGatewayCommand::Help, false, ""},
        {{"MIN", "-h"}, TGatewayCommand::Help, true, ""},
        {{"--version", "junk"}, TGatewayCommand::Version, false, ""},
        {{"mi"}, TGatewayCommand::UsageError, false, "mi"},
        {{"MIN", "--port=80"}, TGatewayCommand::UsageError, true, "--port=80"},
        {{""}, TGatewayCommand::UsageError, false, ""},
    };
    for (const auto& c : cases) {
        const TGatewayCommandLine line = ParseGatewayCommandLine(c.arguments);
        // The last argument labels the case, which is enough to tell them apart.
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments.back();
        EXPECT_EQ(line.command, c.command) << label;
        EXPECT_EQ(line.minimize, c.minimize) << label;
        EXPECT_EQ(line.badArgument, c.bad) << label;
    }
}

}  // namespace
