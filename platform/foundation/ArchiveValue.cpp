/*
 * Reads a Value by asking its variant for one alternative and, when another is held, returns an
 * empty result instead of throwing. Scalars and objects come back as copies, arrays and
 * dictionaries as references, and the take functions empty the value they read.
 */
#include "ArchiveValue.h"

namespace fnd {

bool Value::toBool() const
{
    if (auto b = std::get_if<bool>(&_v))
        return *b;
    if (auto i = std::get_if<std::int64_t>(&_v))
        return *i != 0;
    return false;
}

std::int64_t Value::toInteger() const
{
    // A Real is not truncated: 2.5 gives 0 here, like a string would.
    if (auto i = std::get_if<std::int64_t>(&_v))
        return *i;
    if (auto b = std::get_if<bool>(&_v))
        return *b ? 1 : 0;
    return 0;
}

double Value::toReal() const
{
    if (auto d = std::get_if<double>(&_v))
        return *d;
    // Integers beyond 2^53 may be rounded; a Bool gives 0, even when true.
    if (auto i = std::get_if<std::int64_t>(&_v))
        return double(*i);
    return 0;
}

QString Value::toString() const
{
    if (auto s = std::get_if<QString>(&_v))
        return *s;
    return {};
}

QByteArray Value::toData() const
{
    if (auto d = std::get_if<QByteArray>(&_v))
        return *d;
    return {};
}

Date Value::toDate() const
{
    if (auto d = std::get_if<Date>(&_v))
        return *d;
    return {};
}

const ValueArray& Value::toArray() const
{
    // Static because a reference is returned: it must outlive the call.
    static const ValueArray empty;
    if (auto a = std::get_if<ValueArray>(&_v))
        return *a;
    return empty;
}

const ValueDictionary& Value::toDictionary() const
{
    static const ValueDictionary empty;
    if (auto d = std::get_if<ValueDictionary>(&_v))
        return *d;
    return empty;
}

namespace {
template <class T, class V> T takeOut(V& v)
{
    T out;
    if (auto held = std::get_if<T>(&v)) {
        out = std::move(*held);
        // A moved-from container would still count as an array or dictionary; the reset makes
        // kind() report Null.
        v = std::monostate{};
    }
    return out;
}
} // namespace

ValueArray Value::takeArray() { return takeOut<ValueArray>(_v); }
ValueDictionary Value::takeDictionary() { return takeOut<ValueDictionary>(_v); }

ArchivablePtr Value::toObject() const
{
    if (auto o = std::get_if<ArchivablePtr>(&_v))
        return *o;
    return {};
}

const Value* Value::find(const QString& key) const
{
    auto d = std::get_if<ValueDictionary>(&_v);
    if (!d)
        return nullptr;
    auto it = d->find(key);
    // Points into the map, so it is good only while that entry exists.
    return it == d->end() ? nullptr : &it->second;
}

const char* Value::kindName(Kind k)
{
    // With no default label, a compiler can warn about a Kind that has no text.
    switch (k) {
    case Kind::Null: return "null";
    case Kind::Bool: return "a boolean";
    case Kind::Integer: return "an integer";
    case Kind::Real: return "a real number";
    case Kind::String: return "a string";
    case Kind::Data: return "data";
    case Kind::Date: return "a date";
    case Kind::Array: return "an array";
    case Kind::Dictionary: return "a dictionary";
    case Kind::Object: return "an object";
    }
    return "?";
}

} // namespace fnd
