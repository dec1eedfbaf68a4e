#pragma once
// The document worker's confinement. Its readers (PDF, archives, music tags,
// photo tags) parse files from any disc a user catalogues, so once it runs, the
// worker may read files and talk over the descriptors it already holds, and
// nothing more. A call it must not make fails with EPERM, which a reader takes
// as an ordinary error:
//   - running a program or starting a process (threads are allowed), tracing or
//     reading another process, signalling any process but itself;
//   - opening a socket or connecting anywhere;
//   - opening a file for writing, creating, removing, renaming or changing one;
//   - pushing input into a terminal;
//   - the kernel's administration calls (mounts, modules, namespaces, keys, clocks).
// The filter is inherited by every thread the worker starts later, and system
// calls of another architecture's table end the process.

#include <string>

// Confines the calling process. Returns an empty string, or why the confinement
// could not be set up (the process is then unchanged).
std::string ConfineDocumentWorker();
