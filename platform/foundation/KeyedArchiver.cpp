/*
 * Flattens a graph of values and objects into the $objects array, whose entries refer to each
 * other by index (UID), with the named entry points in $top. Encoding recurses: objectReference
 * appends an entry and fills it, for an object by running its encodeWithCoder, which calls the
 * encode methods again, and put sends their keys to the dictionary on top of the stack. Equal
 * strings, class descriptions and objects met before reuse their index. The first error sticks and
 * makes encodedData return nothing; a successful encodedData ends the archive.
 */
#include "KeyedArchiver.h"

#include "ArchiveKey.h"
#include "BinaryPropertyList.h"

#include <plist/plist.h>

#include <QSet>

namespace fnd {

namespace {

plist_t newString(const QString& s)
{
    return plist_new_string(s.toUtf8().constData());
}

} // namespace

struct KeyedArchiver::Impl {
    // objects and top are owned here until encodedData hangs them under its root dictionary, whose
    // release then frees them too.
    plist_t objects = plist_new_array();
    plist_t top = plist_new_dict();
    std::vector<plist_t> stack; // dictionaries of the objects being encoded
    QHash<const Archivable*, std::uint64_t> identities;
    // Class name to the index of its description entry. The chain passed at the first use of a
    // name is the one written.
    QHash<QString, std::uint64_t> classes;
    QHash<QString, std::uint64_t> strings; // equal strings are written once, as the platform's constants are
    QSet<const Archivable*> encoding; // objects whose encodeWithCoder is running
    std::vector<ArchivablePtr> retained; // keeps addresses in the identity map unique
    bool finished = false;

    // Index 0 is taken by "$null", so a reference of 0 means null and count starts at 1.
    Impl() { plist_array_append_item(objects, plist_new_string("$null")); }
    ~Impl()
    {
        if (!finished) {
            plist_free(objects);
            plist_free(top);
        }
    }
    std::uint64_t count = 1;
    // Takes over the node and returns its index. The array holds the node itself, not a copy, so a
    // container can be appended first and filled afterwards.
    std::uint64_t append(plist_t node)
    {
        plist_array_append_item(objects, node);
        return count++;
    }
};

KeyedArchiver::KeyedArchiver(const ArchiveRegistry& registry) : _registry(registry), _d(std::make_unique<Impl>()) {}

KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::failWithError(const QString& message)
{
    // Only the first message is kept, since later ones are often just consequences of it.
    if (_error.isEmpty())
        _error = message;
}

// Takes ownership of the node in either case: a refused one is freed here, an accepted one belongs
// to the dictionary. Writing a key twice keeps the last value.
void KeyedArchiver::put(std::string_view key, void* node)
{
    if (_d->finished) {
        plist_free(plist_t(node));
        failWithError(QStringLiteral("the archive is already finished"));
        return;
    }
    plist_t dict = _d->stack.empty() ? _d->top : _d->stack.back();
    plist_dict_set_item(dict, archivedKey(key).c_str(), plist_t(node));
}

void KeyedArchiver::encodeObject(const Archivable* object, std::string_view key)
{
    // The shared_ptr built here has an empty owner: it points at the object but does not keep it
    // alive, not even from the retained list. That is why the caller must. A null object becomes
    // UID 0.
    put(key, plist_new_uid(object ? objectReference(ArchivablePtr(ArchivablePtr{}, const_cast<Archivable*>(object))) : 0));
}

void KeyedArchiver::encodeValue(const Value& value, std::string_view key)
{
    switch (value.kind()) {
    case Value::Kind::Bool: // scalars under a key stand inline, as the platform writes them
        encodeBool(value.toBool(), key);
        return;
    case Value::Kind::Integer:
        encodeInt64(value.toInteger(), key);
        return;
    case Value::Kind::Real:
        encodeDouble(value.toReal(), key);
        return;
    // Everything else goes through $objects, and null becomes UID 0. The integer 5 under a key
    // stands there as 5, but inside an array it gets its own $objects entry and the array holds
    // its UID.
    default:
        put(key, plist_new_uid(objectReference(value)));
    }
}

void KeyedArchiver::encodeBool(bool b, std::string_view key) { put(key, plist_new_bool(b)); }
// Widening through a signed 64-bit integer extends the sign: -1 becomes 64 one bits, which the
// unarchiver's signed cast reads as -1 again.
void KeyedArchiver::encodeInt32(std::int32_t i, std::string_view key) { put(key, plist_new_uint(std::uint64_t(std::int64_t(i)))); }
void KeyedArchiver::encodeInt64(std::int64_t i, std::string_view key) { put(key, plist_new_uint(std::uint64_t(i))); }
void KeyedArchiver::encodeFloat(float f, std::string_view key) { put(key, plist_new_real(double(f))); }
void KeyedArchiver::encodeDouble(double d, std::string_view key) { put(key, plist_new_real(d)); }
void KeyedArchiver::encodePoint(Point p, std::string_view key) { put(key, plist_new_string(toString(p).c_str())); }
void KeyedArchiver::encodeSize(Size s, std::string_view key) { put(key, plist_new_string(toString(s).c_str())); }
void KeyedArchiver::encodeRect(const Rect& r, std::string_view key) { put(key, plist_new_string(toString(r).c_str())); }

std::uint64_t KeyedArchiver::classReference(const QString& className, const QStringList& chain)
{
    auto it = _d->classes.constFind(className);
    if (it != _d->classes.constEnd())
        return *it;
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "$classname", newString(className));
    plist_t classes = plist_new_array();
    for (const QString& c : chain)
        plist_array_append_item(classes, newString(c));
    plist_dict_set_item(dict, "$classes", classes);
    const std::uint64_t uid = _d->append(dict);
    _d->classes.insert(className, uid);
    return uid;
}

std::uint64_t KeyedArchiver::objectReference(const Value& value)
{
    using K = Value::Kind;
    switch (value.kind()) {
    case K::Null:
        return 0;
    case K::Bool:
        return _d->append(plist_new_bool(value.toBool()));
    case K::Integer:
        return _d->append(plist_new_uint(std::uint64_t(value.toInteger())));
    case K::Real:
        return _d->append(plist_new_real(value.toReal()));
    case K::String: {
        const QString s = value.toString();
        auto it = _d->strings.constFind(s);
        if (it != _d->strings.constEnd())
            return *it;
        const std::uint64_t uid = _d->append(newString(s));
        _d->strings.insert(s, uid);
        return uid;
    }
    case K::Data: {
        const QByteArray d = value.toData();
        return _d->append(plist_new_data(d.constData(), std::uint64_t(d.size())));
    }
    case K::Date: {
        plist_t dict = plist_new_dict();
        const std::uint64_t uid = _d->append(dict);
        plist_dict_set_item(dict, "NS.time", plist_new_real(value.toDate().secondsSinceReferenceDate));
        plist_dict_set_item(dict, "$class", plist_new_uid(classReference("NSDate", {"NSDate", "NSObject"})));
        return uid;
    }
    case K::Array: {
        plist_t dict = plist_new_dict();
        // The index is taken before the elements are encoded, so a container stands before its
        // contents. In a fresh archive the array ["a"] is entry 1, "a" is entry 2 and the class
        // description entry 3.
        const std::uint64_t uid = _d->append(dict);
        plist_t refs = plist_new_array();
        for (const Value& v : value.toArray())
            plist_array_append_item(refs, plist_new_uid(objectReference(v)));
        plist_dict_set_item(dict, "NS.objects", refs);
        plist_dict_set_item(dict, "$class",
                            plist_new_uid(classReference("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"})));
        return uid;
    }
    case K::Dictionary: {
        plist_t dict = plist_new_dict();
        const std::uint64_t uid = _d->append(dict);
        plist_t keys = plist_new_array();
        plist_t objects = plist_new_array();
        // Keys and values are appended in step, because the reader pairs them by position. Keys
        // pass through the string table, so a field name used by a thousand records is written
        // once.
        for (const auto& [k, v] : value.toDictionary()) {
            plist_array_append_item(keys, plist_new_uid(objectReference(Value(k))));
            plist_array_append_item(objects, plist_new_uid(objectReference(v)));
        }
        plist_dict_set_item(dict, "NS.keys", keys);
        plist_dict_set_item(dict, "NS.objects", objects);
        plist_dict_set_item(dict, "$class",
                            plist_new_uid(classReference("NSMutableDictionary",
                                                         {"NSMutableDictionary", "NSDictionary", "NSObject"})));
        return uid;
    }
    case K::Object: {
        // Identity is the address: two equal objects at different addresses are written as two
        // entries.
        const Archivable* object = value.toObject().get();
        auto it = _d->identities.constFind(object);
        if (it != _d->identities.constEnd()) {
            // Shared in memory, written once; but an object inside itself would make a
            // file that cannot be read back (the unarchiver refuses cycles), so it fails here.
            if (_d->encoding.contains(object))
                failWithError(QStringLiteral("a %1 contains itself and cannot be archived").arg(object->className()));
            return *it;
        }
        const QString name = object->className();
        // Checked before anything is appended, so an unregistered class leaves no half-filled
        // entry.
        const auto cls = _registry.find(name);
        if (!cls) {
            failWithError(QStringLiteral("class \"%1\" cannot be archived: it is not registered").arg(name));
            return 0;
        }
        plist_t dict = plist_new_dict();
        const std::uint64_t uid = _d->append(dict);
        // Must come before encodeWithCoder: an object that reaches itself is then found above and
        // reported, where it would otherwise recurse without end.
        _d->identities.insert(object, uid);
        _d->retained.push_back(value.toObject());
        plist_dict_set_item(dict, "$class", plist_new_uid(classReference(name, cls->classChain)));
        // While the object encodes itself its keys land in dict. Nested objects push and pop their
        // own, so the outer one is back on top when they return.
        _d->stack.push_back(dict);
        _d->encoding.insert(object);
        object->encodeWithCoder(*this);
        _d->encoding.remove(object);
        _d->stack.pop_back();
        return uid;
    }
    }
    return 0;
}

QByteArray KeyedArchiver::encodedData()
{
    // A second call returns empty bytes without setting an error. After a failure finished stays
    // false, so the destructor still frees both trees.
    if (failed() || _d->finished)
        return {};
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(root, "$objects", _d->objects);
    plist_dict_set_item(root, "$top", _d->top);
    plist_dict_set_item(root, "$version", plist_new_uint(100000));
    // root owns objects and top from here on; without this flag the destructor would free them a
    // second time.
    _d->finished = true;
    QByteArray out;
    if (_format == Format::XML) {
        char* bytes = nullptr;
        std::uint32_t length = 0;
        plist_to_xml(root, &bytes, &length);
        out = bytes ? QByteArray(bytes, qsizetype(length)) : QByteArray();
        plist_to_xml_free(bytes);
    } else {
        out = writeBinaryPropertyList(root);
    }
    plist_free(root);
    // A finished archive has at least its root dictionary, so empty output can only mean that the
    // writer failed.
    if (out.isEmpty())
        failWithError(QStringLiteral("the property list could not be written"));
    return out;
}

QByteArray KeyedArchiver::archivedData(const Value& root, std::string_view key, Format format, QString* error)
{
    KeyedArchiver archiver;
    archiver.setOutputFormat(format);
    archiver.encodeValue(root, key);
    QByteArray out = archiver.encodedData();
    // Set on success too, then to an empty string.
    if (error)
        *error = archiver.errorMessage();
    return out;
}

} // namespace fnd
