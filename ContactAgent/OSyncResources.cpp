/*
 * Keeps string lists in one table shared by the whole process, keyed by file reference, with one
 * file current at a time. GetIndString looks in the current file alone, so a caller that needs
 * another switches to it, usually through StCurResFile, which restores the earlier one.
 */
#include "OSyncResources.h"

#include <map>

namespace osync {

namespace {

struct Files {
    std::map<ResFile, std::vector<StringList>> files{
        {kAgentResFile, {{kOfficeSyncFileNamesID, {"libOfficeSync.so"}}}}};
    ResFile current = kAgentResFile;
    ResFile next = kAgentResFile + 1;
};

Files& files()
{
    static Files f;
    return f;
}

} // namespace

ResFile addStringResourceFile(std::vector<StringList> lists)
{
    Files& f = files();
    // New references count up from 2, because 1 is the agent's own file.
    const ResFile file = f.next++;
    f.files[file] = std::move(lists);
    return file;
}

ResFile currentResFile()
{
    return files().current;
}

void useResFile(ResFile file)
{
    files().current = file;
}

std::string GetIndString(int16_t resourceID, int index)
{
    const Files& f = files();
    const auto file = f.files.find(f.current);
    if (file == f.files.end() || index < 1)
        return {};
    // The first list with the ID decides, even when the index is past its end.
    for (const StringList& list : file->second)
        if (list.resourceID == resourceID)
            return size_t(index) <= list.items.size() ? list.items[size_t(index) - 1] : std::string();
    return {};
}

} // namespace osync

StCurResFile::StCurResFile(osync::ResFile file) : _saved(osync::currentResFile())
{
    if (file != -1)
        osync::useResFile(file);
}

StCurResFile::~StCurResFile()
{
    osync::useResFile(_saved);
}
