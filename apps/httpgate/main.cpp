// The gateway: the console (full-screen on a terminal, headless otherwise) that
// starts, stops and restarts the HTTP service.
#include <malloc.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AcceptorService.h"
#include "QueuedGatewayHost.h"
#include "http/ServingWarnings.h"
#include "query/ProblemLog.h"
#include "search/GatewaySettings.h"
#include "shell/ConsoleLoop.h"
#include "shell/EventLog.h"
#include "shell/GatewayCommandLine.h"
#include "shell/IpAllowList.h"
#include "shell/MainThreadQueue.h"
#include "shell/ProgramPaths.h"
#include "shell/Tfmproxy.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // Request threads are short-lived and many: without a cap glibc gives them arenas
    // of their own, which roughly doubles the peak memory under load.
    mallopt(M_ARENA_MAX, 2);
    // A result page and its parts run to hundreds of kilobytes (a listing of every
    // catalogue). Above glibc's thresholds each would be mapped afresh, or the
    // arena trimmed after it, and every request would fault its pages in again.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    const TGatewayCommandLine commandLine =
        ParseGatewayCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "httpgate";
    switch (commandLine.command) {
        case TGatewayCommand::Help:
            std::fputs(GatewayHelpText(program).c_str(), stdout);
            return 0;
        case TGatewayCommand::Version:
            std::printf("httpgate %s\n", std::string(kGatewayVersion).c_str());
            return 0;
        case TGatewayCommand::UsageError:
            std::fprintf(stderr, "%s: unknown argument '%s'\nTry '%s --help'.\n", program.c_str(),
                         commandLine.badArgument.c_str(), program.c_str());
            return 2;
        case TGatewayCommand::Run:
            break;
    }
    const bool headless = commandLine.minimize || !::isatty(0) || !::isatty(1);

    TGatewaySettings& settings = GatewaySettings();
    TMainThreadQueue queue;
    TLogPane pane;
    TEventLog log(settings, pane);
    TIpAllowList allowList;
    // The request lines of a batch go to the log file in one write.
    queue.SetBatchCalls([&log] { log.BeginBatch(); }, [&log] { log.EndBatch(); });
    TQueuedGatewayHost host(queue, log, allowList);
    // Problems met while serving (an unreadable index or template) are console lines.
    SetProblemSink([&host](const std::string& line) { host.ConsoleLog(line); });
    TAcceptorService service(settings, host);

    TConsoleLoop* loop = nullptr;
    Tfmproxy form(settings, log, allowList, service, ProgramDirectory(), ExecutablePath(),
                  [&loop](std::chrono::milliseconds pause) { loop->WaitServing(pause); });
    form.SetStartChecks(ServingWarnings);
    TConsoleLoop consoleLoop(form, queue, pane, headless);
    loop = &consoleLoop;
    const int status = consoleLoop.Run();

    // Request threads may outlive the loop and still hold the host and the
    // settings: end without destroying anything.
    std::_Exit(status);
}
