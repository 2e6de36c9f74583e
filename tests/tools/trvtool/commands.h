// The subcommand table of trvtool.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace trvtool {

struct Command {
    std::string name;
    std::string usage;
    // argv[0] is the command name; returns the process exit code.
    std::function<int(int argc, char** argv)> run;
};

std::vector<Command>& commands();

// A static Registration in a command's own file adds it to the table.
struct Registration {
    explicit Registration(Command command);
};

} // namespace trvtool
