// A look at untrusted property-list bytes before libplist parses them: its
// parsers recurse without a bound and copy every shared node of a binary list,
// so nesting, reference cycles and the expanded size are checked first.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

namespace fnd {

struct PropertyListBounds {
    std::size_t maxObjects;  // objects in a binary list
    std::size_t maxDepth;    // arrays and dictionaries within each other
    std::size_t maxNodes;    // nodes libplist builds, each shared one counted per use
};

// The reason the bytes must not reach libplist, or nullopt when they may.
std::optional<QString> checkPropertyListBytes(const QByteArray& bytes, const PropertyListBounds& bounds);

} // namespace fnd
