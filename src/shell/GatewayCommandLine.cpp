/*
 * Turns the argument list into one command and renders the --help text. Arguments are read left to
 * right: MIN-style words set minimize and the scan goes on, --help or --version ends the scan, and
 * anything else ends it as a usage error.
 */
#include "shell/GatewayCommandLine.h"

#include "shell/Tfmproxy.h"

TGatewayCommandLine ParseGatewayCommandLine(const std::vector<std::string>& arguments) {
    TGatewayCommandLine line;
    for (const std::string& argument : arguments) {
        // Order matters: {"min", "--help"} gives Help with minimize set, while {"x", "--help"}
        // gives UsageError with badArgument "x".
        if (argument == "--help" || argument == "-h") {
            line.command = TGatewayCommand::Help;
            return line;
        }
        if (argument == "--version") {
            line.command = TGatewayCommand::Version;
            return line;
        }
        if (IsMinimizeParameter(argument)) {
            line.minimize = true;
            continue;
        }
        line.command = TGatewayCommand::UsageError;
        line.badArgument = argument;
        return line;
    }
    // With no arguments, or only MIN-style ones, the command stays Run.
    return line;
}

std::string GatewayHelpText(const std::string& program) {
    return "Usage: " + program +
           " [MIN]\n"
           "The HTTP search gateway of the disk catalogue: serves the search pages of the\n"
           "index directories under INDEX_DIR to browsers.\n"
           "\n"
           "  MIN        run headless (also when stdin or stdout is not a terminal): the\n"
           "             event log goes to stdout, for services and scripts\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n"
           "\n"
           "Settings are read from HTTPGATE.INI in the program's own directory (the\n"
           "directory of the executable), section [CONFIG]; see the README.\n"
           "Signals: SIGHUP restarts the service with the settings read anew; SIGINT and\n"
           "SIGTERM stop it and end the program.\n";
}
