#pragma once
// Helpers shared by the commands that inspect an index directory.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The path of the index file `name` inside the index directory `dir`. Throws
// std::runtime_error ("cannot open <path>: <reason>") when `dir` is not a
// directory or the file is missing, so that a wrong path is not mistaken for an
// index without matches.
std::string IndexFilePath(std::string_view dir, std::string_view name);

// A decimal number from 0 to 2147483647, or nothing.
std::optional<std::int32_t> ParseRecordNumber(std::string_view text);

// The arguments of a command that takes DIR and a record number N; on a usage
// error, the exit status UsageError gave.
struct TRecordArguments {
    std::string_view dir;
    std::int32_t number = 0;
    std::optional<int> usageStatus;
};
TRecordArguments ParseRecordArguments(std::string_view command,
                                      std::span<const std::string_view> args);

// Runs `body` and writes the text it returns to stdout. A failure is reported on
// stderr and gives kExitFailure, with nothing on stdout.
int RunInspection(const std::function<std::string()>& body);
