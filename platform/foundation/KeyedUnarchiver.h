// Reads keyed archives written by KeyedArchiver or by the original platform.
// Archives come from files and the pasteboard, so nothing in them is trusted:
// only registered classes are built, every key's kind is checked, references,
// counts, sizes and nesting are bounded, and the first problem found makes the
// whole decode fail with a message. Decode calls never throw; after a failure
// they answer empty values, and callers check failed() once at the end.
#pragma once

#include "ArchiveRegistry.h"
#include "ArchiveValue.h"
#include "Geometry.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace fnd {

// What an archive may cost. The file limit is the one fixed bound; the counts
// follow the size of the archive at hand, so that whatever fits in the file
// can be read, while a small list that expands through shared references
// (each use costs libplist a node of about 100 bytes) cannot. A count left at
// 0 takes its bound from the archive's size (forSize).
struct ArchiveLimits {
    std::size_t maxBytes = 64u << 20;       // size of the property list
    std::size_t maxObjects = 0;             // entries of $objects / bplist objects
    std::size_t maxDepth = 200;             // nesting of objects within objects
    std::size_t maxExpanded = 0;            // values built, counting each shared use again
    std::size_t maxNodes = 0;               // property-list nodes libplist may build

    // Every object takes at least a marker byte and an offset byte; every
    // node or value at least one reference of two bytes once the list has
    // more than 256 objects. Smaller lists get a floor of 2M.
    static constexpr std::size_t kMinimumExpansion = 2u << 20;
    ArchiveLimits forSize(std::size_t bytes) const
    {
        ArchiveLimits out = *this;
        const std::size_t byBytes = std::max(kMinimumExpansion, bytes / 2);
        if (!out.maxObjects)
            out.maxObjects = std::max<std::size_t>(1, bytes / 2);
        if (!out.maxExpanded)
            out.maxExpanded = byBytes;
        if (!out.maxNodes)
            out.maxNodes = byBytes;
        return out;
    }
};

// Why bytes would be refused before any decoding (size, shape, counts), or
// nullopt when they would be read. Writers check their output with it, so
// that nothing is saved that cannot be opened again.
std::optional<QString> checkArchiveBytes(const QByteArray& data, const ArchiveLimits& limits = {});

class KeyedUnarchiver {
public:
    explicit KeyedUnarchiver(const QByteArray& data, const ArchiveRegistry& registry = ArchiveRegistry::shared(),
                             ArchiveLimits limits = {});
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    bool failed() const { return !_error.isEmpty(); }
    const QString& errorMessage() const { return _error; }
    // For decoders that find a value they cannot accept; the first message is kept.
    void failWithError(const QString& message);

    // Keys are looked up in the object being decoded, or in $top outside any
    // decoder. An absent key answers the empty value and is no error; a key of
    // the wrong kind fails the archive.
    bool containsValueForKey(std::string_view key) const;
    bool decodeBoolForKey(std::string_view key);
    std::int32_t decodeInt32ForKey(std::string_view key);
    std::int64_t decodeInt64ForKey(std::string_view key);
    float decodeFloatForKey(std::string_view key);
    double decodeDoubleForKey(std::string_view key);
    Point decodePointForKey(std::string_view key);
    Size decodeSizeForKey(std::string_view key);
    Rect decodeRectForKey(std::string_view key);
    QString decodeStringForKey(std::string_view key);
    QByteArray decodeDataForKey(std::string_view key);
    ValueArray decodeArrayForKey(std::string_view key);
    ValueDictionary decodeDictionaryForKey(std::string_view key);
    Value decodeValueForKey(std::string_view key); // any kind
    ArchivablePtr decodeObjectForKey(std::string_view key); // an object of a registered class, or null

    // An object that must be a T (or null when absent or $null).
    template <class T> std::shared_ptr<T> decodeObjectOfClass(std::string_view key)
    {
        const Value v = decodeValueForKey(key);
        if (v.isNull())
            return {};
        auto object = v.toObjectOf<T>();
        if (!object)
            wrongKind(key, v, "an object of the expected class");
        return object;
    }
    // An array whose every element is a T (no nulls).
    template <class T> std::vector<std::shared_ptr<T>> decodeArrayOf(std::string_view key)
    {
        std::vector<std::shared_ptr<T>> out;
        for (const Value& v : decodeArrayForKey(key)) {
            auto object = v.toObjectOf<T>();
            if (!object) {
                wrongKind(key, v, "an array of objects of the expected class");
                return {};
            }
            out.push_back(std::move(object));
        }
        return out;
    }

    // The names of the top-level keys, for tools.
    QStringList topLevelKeys() const;

private:
    struct Impl;
    const void* lookup(std::string_view key) const;
    Value resolve(std::uint64_t uid);
    Value decodeClassObject(std::uint64_t uid, const void* dict);
    std::optional<std::uint64_t> uidOf(const void* node) const;
    std::optional<Value> scalar(const void* node) const;
    Value valueForNode(const void* node);
    void wrongKind(std::string_view key, const Value& v, const char* wanted);
    std::optional<QString> stringForGeometry(std::string_view key);

    const ArchiveRegistry& _registry;
    ArchiveLimits _limits;
    QString _error;
    std::unique_ptr<Impl> _d;
};

} // namespace fnd
