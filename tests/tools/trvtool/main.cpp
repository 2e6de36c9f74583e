// trvtool: inspect, encode, decode and render label files from the command line.
#include "commands.h"

#include "UserDefaults.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace trvtool {

std::vector<Command>& commands()
{
    static std::vector<Command> table;
    return table;
}

Registration::Registration(Command command)
{
    commands().push_back(std::move(command));
}

} // namespace trvtool

static void usage(FILE* out)
{
    std::fprintf(out, "usage: trvtool COMMAND [ARGS...]\n");
    for (const auto& c : trvtool::commands())
        std::fprintf(out, "  %-8s %s\n", c.name.c_str(), c.usage.c_str());
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    std::string_view name = argv[1];
    if (name == "-h" || name == "--help" || name == "help") {
        usage(stdout);
        return 0;
    }
    // Decoding items writes their class defaults: held in memory, so that
    // reading a label leaves every settings file alone.
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrel Printer"));
    QCoreApplication::setApplicationName(QStringLiteral("trvtool"));
    fnd::UserDefaults::setStandardInMemory();
    for (const auto& c : trvtool::commands()) {
        if (c.name == name)
            return c.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "trvtool: unknown command \"%s\"\n", argv[1]);
    usage(stderr);
    return 2;
}
