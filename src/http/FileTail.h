#pragma once
// The part of a file an answer still has to send after its bytes in memory: sent
// with sendfile straight from the file, never read into memory as a whole.

#include <cstdint>

struct TFileTail {
    int file = -1;  // owned by whoever holds the tail; -1: none
    std::uint64_t offset = 0;
    std::uint64_t left = 0;
};

enum class TTailProgress {
    Done,     // everything sent
    Blocked,  // the socket takes no more now (non-blocking) or its send time-out passed
    Failed,   // the peer has gone, or the file ended early (it shrank since it was opened)
};

// Sends what `socket` takes of `tail`, moving the tail on.
TTailProgress SendFileTail(int socket, TFileTail& tail);

// Closes the tail's file, if any, and empties it.
void CloseFileTail(TFileTail& tail);
