// Small helpers over libplist nodes shared by the reader and the writer.
#pragma once

#include <plist/plist.h>

#include <cstdlib>
#include <vector>

namespace fnd {

// Parsed arrays are linked lists in libplist: walking them is linear, indexing is not.
inline std::vector<plist_t> plistArrayItems(plist_t array)
{
    std::vector<plist_t> items;
    items.reserve(plist_array_get_size(array));
    plist_array_iter it = nullptr;
    plist_array_new_iter(array, &it);
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(array, it, &item);
        if (!item)
            break;
        items.push_back(item);
    }
    free(it);
    return items;
}

} // namespace fnd
