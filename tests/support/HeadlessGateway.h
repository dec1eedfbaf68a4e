#pragma once
// Starting a built gateway as the process tests need it: headless, standard input
// from /dev/null, standard output into a file, working directory "/" (so it finds
// its settings beside the executable only), and waiting for its ready line.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

inline std::string ReadGatewayOutput(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Forks and runs `executable` with no arguments; its standard output goes to
// `outputFile`. Returns the child's pid (negative when fork failed).
inline pid_t SpawnHeadlessGateway(const std::string& executable, const std::string& outputFile) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fdOut = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fdIn = ::open("/dev/null", O_RDONLY);
        ::dup2(fdIn, 0);
        ::dup2(fdOut, 1);
        if (::chdir("/") != 0) ::_exit(126);
        ::execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// True once `outputFile` holds the acceptor's ready line; false after 20 s.
inline bool WaitForGatewayReady(const std::filesystem::path& outputFile) {
    using namespace std::chrono_literals;
    for (int i = 0; i < 1000; ++i) {
        if (ReadGatewayOutput(outputFile).find("Acceptor: Waiting for connections...") !=
            std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}
