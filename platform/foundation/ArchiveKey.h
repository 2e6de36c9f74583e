// How a coder's key stands in an archived object's dictionary: the container's
// own keys start with '$', so a coder key that does is written with one more.
#pragma once

#include <string>
#include <string_view>

namespace fnd {

inline std::string archivedKey(std::string_view key)
{
    return key.starts_with('$') ? "$" + std::string(key) : std::string(key);
}

} // namespace fnd
