#pragma once
// The gateway's command line: `MIN` (any argument whose first three letters are
// "min" in any case) runs headless; --help and --version print and end; anything
// else is a usage error that starts nothing.

#include <string>
#include <vector>

enum class TGatewayCommand { Run, Help, Version, UsageError };

struct TGatewayCommandLine {
    TGatewayCommand command = TGatewayCommand::Run;
    bool minimize = false;
    std::string badArgument;  // UsageError: the argument not understood
};

TGatewayCommandLine ParseGatewayCommandLine(const std::vector<std::string>& arguments);

// The text --help prints; `program` is the name it was started by.
std::string GatewayHelpText(const std::string& program);
