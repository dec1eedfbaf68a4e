#pragma once
// Subcommands of the catalogue tool. Each lives in its own file and is listed
// once in the table in Commands.cpp; main() only dispatches.

#include <span>
#include <string>
#include <string_view>

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct TCommand {
    std::string_view name;
    std::string_view arguments;  // synopsis of the arguments, for the usage text
    std::string_view summary;    // one or more lines, for the usage text
    // Runs the command with the arguments after its name; returns the exit status.
    int (*run)(std::span<const std::string_view> args);
};

// Every subcommand, in the order the usage text lists them.
std::span<const TCommand> CatalogueCommands();

// The tool's usage text: every command.
std::string CatalogueUsage();

// The usage text of one command (`catalogue COMMAND --help`).
std::string CommandUsage(const TCommand& command);

// Prints "catalogue COMMAND: <problem>" and a line pointing to --help to stderr;
// returns kExitUsage.
int UsageError(std::string_view problem);

// Runs the tool: dispatches on the first argument.
int RunCatalogue(std::span<const std::string_view> args);

// The subcommands.
int RunExpandCommand(std::span<const std::string_view> args);
int RunCompressCommand(std::span<const std::string_view> args);
int RunInfoCommand(std::span<const std::string_view> args);
int RunKeywordsCommand(std::span<const std::string_view> args);
int RunDocCommand(std::span<const std::string_view> args);
int RunFanCommand(std::span<const std::string_view> args);
int RunContentCommand(std::span<const std::string_view> args);
int RunSynthCommand(std::span<const std::string_view> args);
int RunSearchCommand(std::span<const std::string_view> args);
int RunScanCommand(std::span<const std::string_view> args);
