// Small helpers over libplist nodes shared by the reader and the writer.
#pragma once

#include <plist/plist.h>

#include <cstdlib>
#include <string>
#include <utility>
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

// A dictionary's keys (UTF-8) and values, in the dictionary's own order.
inline std::vector<std::pair<std::string, plist_t>> plistDictItems(plist_t dict)
{
    std::vector<std::pair<std::string, plist_t>> items;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, it, &key, &value);
        if (!key)
            break;
        items.emplace_back(key, value);
        free(key);
    }
    free(it);
    return items;
}

} // namespace fnd
