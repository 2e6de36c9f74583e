// ContactAgent: answers one question about the user's contacts and exits.
//   ContactAgent initCheck                        "OK" once Office Sync connects
//   ContactAgent searchForCategories              the category reply
//   ContactAgent searchForContactsInCategory [ID] the contacts of the category, or all
// The answer goes to standard output as UTF-8, nothing else anywhere; the
// exit status says what went wrong.
#include "CCFStrXMLProp.h"
#include "EntourageClient.h"
#include "OfficeSyncText.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

enum AgentExit {
    kAgentExitOK = 0,
    kAgentExitInitFailed = 1,
    kAgentExitNoCommand = 2,
    kAgentExitBadCommand = 3,
    kAgentExitQueryFailed = 4,
};

// What the query's VALUE element holds at most, escaped.
constexpr size_t kMaxValueBytes = 2047;

bool writeAll(const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= size_t(n);
    }
    return true;
}

int answer(const std::optional<std::string>& reply)
{
    if (!reply)
        return kAgentExitQueryFailed;
    return writeAll(*reply) ? kAgentExitOK : kAgentExitQueryFailed;
}

} // namespace

int main(int argc, char** argv)
{
    EntourageClient client;
    if (!client.init())
        return kAgentExitInitFailed;
    if (argc < 2)
        return kAgentExitNoCommand;
    const std::string command = argv[1];
    if (command == "initCheck")
        return writeAll("OK") ? kAgentExitOK : kAgentExitQueryFailed;
    if (command == "searchForCategories")
        return answer(client.searchForCategories());
    if (command == "searchForContactsInCategory") {
        if (argc < 3)
            return answer(client.searchForContactsInCategory(std::nullopt));
        const std::string category = argv[2];
        // The limit holds for the bytes sent: "&" goes out as "&amp;".
        if (!osync::isValidUTF8(category) || CCFStrXMLEscaped(category).size() > kMaxValueBytes)
            return kAgentExitBadCommand;
        return answer(client.searchForContactsInCategory(category));
    }
    return kAgentExitBadCommand;
}
