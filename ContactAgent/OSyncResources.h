// The agent's string lists, compiled in. Each "resource file" is a table of
// string lists by resource ID, the items held as Mac OS Roman bytes; one file
// is current at a time, and StCurResFile switches it for a scope.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace osync {

using ResFile = int16_t;

// The agent's own file, current at start.
constexpr ResFile kAgentResFile = 1;

// The library file names; item 1 is the library in the Office folder.
constexpr int16_t kOfficeSyncFileNamesID = 30128;

struct StringList {
    int16_t resourceID;
    std::vector<std::string> items; // Mac OS Roman
};

// Adds a file of string lists (a test's own) and answers its reference.
ResFile addStringResourceFile(std::vector<StringList> lists);
ResFile currentResFile();
void useResFile(ResFile file);
// Item index (1-based) of the list in the current file; "" when there is none.
std::string GetIndString(int16_t resourceID, int index);

} // namespace osync

// Remembers the current file and makes file current (unless it is -1) for
// the guard's life.
class StCurResFile {
public:
    explicit StCurResFile(osync::ResFile file);
    ~StCurResFile();
    StCurResFile(const StCurResFile&) = delete;
    StCurResFile& operator=(const StCurResFile&) = delete;

private:
    osync::ResFile _saved;
};
