// Writes objects and values into the standard keyed-archive container
// ($archiver "NSKeyedArchiver", $version 100000, $top, $objects) as a binary
// or XML property list.
#pragma once

#include "ArchiveRegistry.h"
#include "ArchiveValue.h"
#include "Geometry.h"

#include <QByteArray>
#include <QHash>

#include <string_view>

namespace fnd {

class KeyedArchiver {
public:
    enum class Format { Binary, XML };

    explicit KeyedArchiver(const ArchiveRegistry& registry = ArchiveRegistry::shared());
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    void setOutputFormat(Format f) { _format = f; }
    Format outputFormat() const { return _format; }

    // Each call writes one key into the object being encoded (or into $top
    // outside any object's encodeWithCoder). Keys starting with '$' are escaped.
    // nullptr writes $null. The object must outlive the archiver: objects are
    // told apart by address.
    void encodeObject(const Archivable* object, std::string_view key);
    // Keeps the object alive until the archive is done, so that a temporary's
    // address cannot be taken for another object's.
    void encodeObject(const std::shared_ptr<const Archivable>& object, std::string_view key)
    {
        if (!object)
            encodeObject(static_cast<const Archivable*>(nullptr), key);
        else
            encodeValue(Value(std::const_pointer_cast<Archivable>(object)), key);
    }
    template <class T> void encodeArray(const std::vector<std::shared_ptr<T>>& objects, std::string_view key)
    {
        ValueArray values;
        values.reserve(objects.size());
        for (const auto& o : objects)
            values.emplace_back(ArchivablePtr(std::const_pointer_cast<std::remove_const_t<T>>(o)));
        encodeValue(values, key);
    }
    void encodeValue(const Value& value, std::string_view key); // any kind; objects by identity
    void encodeString(const QString& s, std::string_view key) { encodeValue(Value(s), key); }
    void encodeData(const QByteArray& d, std::string_view key) { encodeValue(Value(d), key); }
    void encodeBool(bool b, std::string_view key);
    void encodeInt32(std::int32_t i, std::string_view key);
    void encodeInt64(std::int64_t i, std::string_view key);
    void encodeFloat(float f, std::string_view key);
    void encodeDouble(double d, std::string_view key);
    void encodePoint(Point p, std::string_view key);
    void encodeSize(Size s, std::string_view key);
    void encodeRect(const Rect& r, std::string_view key);

    // An encoder that meets something it cannot write says so here; the
    // archive then fails as a whole.
    void failWithError(const QString& message);
    bool failed() const { return !_error.isEmpty(); }
    const QString& errorMessage() const { return _error; }

    // The finished property list; empty when encoding failed.
    QByteArray encodedData();

    // One object under one key, in one call.
    static QByteArray archivedData(const Value& root, std::string_view key, Format format = Format::Binary,
                                   QString* error = nullptr);

private:
    struct Impl;
    void put(std::string_view key, void* node);
    std::uint64_t objectReference(const Value& value);
    std::uint64_t classReference(const QString& className, const QStringList& chain);

    const ArchiveRegistry& _registry;
    Format _format = Format::Binary;
    QString _error;
    std::unique_ptr<Impl> _d;
};

} // namespace fnd
