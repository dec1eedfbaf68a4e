// The catalogue tool: `catalogue COMMAND [ARGUMENTS]`; the commands are listed in
// Commands.cpp.
#include <string_view>
#include <vector>

#include "Command.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCatalogue(args);
}
