#pragma once
// Whole-stream byte I/O for the catalogue tool; failures throw std::runtime_error
// with a message naming what failed.

#include <cstdio>
#include <string>
#include <string_view>

// Every byte of `file` from its current position (stdin included).
std::string ReadAll(std::FILE* file, std::string_view what);

// The contents of the file at `path`.
std::string ReadFile(const std::string& path);

// Writes `bytes` to stdout and flushes it.
void WriteStdout(std::string_view bytes);
