// What a keyed archive holds: plain values (strings, numbers, data, dates,
// arrays, dictionaries) and archivable objects of registered classes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace fnd {

class KeyedArchiver;
class Value;

// An object that writes itself into a keyed archive under its class name.
// Decoding goes through the decoder registered for that name (ArchiveRegistry.h).
class Archivable {
public:
    virtual ~Archivable() = default;
    virtual QString className() const = 0;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

using ArchivablePtr = std::shared_ptr<Archivable>;
using ValueArray = std::vector<Value>;
using ValueDictionary = std::map<QString, Value>; // archived dictionaries have string keys

// A point in time as the archive stores it: seconds since 2001-01-01 00:00 UTC.
struct Date {
    double secondsSinceReferenceDate = 0;
    friend bool operator==(const Date&, const Date&) = default;
};

class Value {
public:
    enum class Kind { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary, Object };

    Value() = default;
    Value(bool b) : _v(b) {}
    Value(int i) : _v(std::int64_t(i)) {}
    Value(std::int64_t i) : _v(i) {}
    Value(double d) : _v(d) {}
    Value(const QString& s) : _v(s) {}
    Value(const char* utf8) : _v(QString::fromUtf8(utf8)) {}
    Value(const QByteArray& d) : _v(d) {}
    Value(Date d) : _v(d) {}
    Value(ValueArray a) : _v(std::move(a)) {}
    Value(ValueDictionary d) : _v(std::move(d)) {}
    Value(ArchivablePtr o) : _v(std::move(o)) { if (!std::get<ArchivablePtr>(_v)) _v = std::monostate{}; }
    template <class T, class = std::enable_if_t<std::is_base_of_v<Archivable, T>>>
    Value(std::shared_ptr<T> o) : Value(ArchivablePtr(std::move(o))) {}

    Kind kind() const { return Kind(_v.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool is(Kind k) const { return kind() == k; }

    // Typed access; a value of another kind gives the empty value of the asked kind.
    bool toBool() const;           // Bool, or Integer != 0
    std::int64_t toInteger() const; // Integer or Bool
    double toReal() const;         // Real or Integer
    QString toString() const;
    QByteArray toData() const;
    Date toDate() const;
    const ValueArray& toArray() const;
    const ValueDictionary& toDictionary() const;
    // The array or dictionary itself, moved out (this value is left null);
    // the empty one for a value of another kind.
    ValueArray takeArray();
    ValueDictionary takeDictionary();
    ArchivablePtr toObject() const;
    template <class T> std::shared_ptr<T> toObjectOf() const { return std::dynamic_pointer_cast<T>(toObject()); }

    // Dictionary lookup: nullptr when this is no dictionary or the key is absent.
    const Value* find(const QString& key) const;

    // Objects compare by identity, everything else by value.
    friend bool operator==(const Value& a, const Value& b) { return a._v == b._v; }

    // "a string", "an array", ...: for messages.
    static const char* kindName(Kind k);

private:
    std::variant<std::monostate, bool, std::int64_t, double, QString, QByteArray, Date, ValueArray, ValueDictionary,
                 ArchivablePtr>
        _v;
};

} // namespace fnd
