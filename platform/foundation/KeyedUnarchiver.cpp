/*
 * Checks the bytes of a keyed archive, parses them with libplist and rebuilds its values and
 * objects on demand. The constructor validates the container and indexes $objects; the decode
 * methods then look a key up in the object being decoded, or in $top outside of one. References
 * run through valueForNode, resolve and decodeClassObject, which hands registered classes to their
 * own decode function, and that calls the decode methods again. The work is bounded by counters
 * for expansion and depth. The first error sticks, and after it lookups by key yield null values.
 */
#include "KeyedUnarchiver.h"

#include "ArchiveKey.h"

#include "PlistNodes.h"
#include "PropertyListCheck.h"

#include <plist/plist.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace fnd {

namespace {

QString keyText(std::string_view key)
{
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

QString stringOf(plist_t node)
{
    // The pointer belongs to the node, so nothing is freed here.
    std::uint64_t length = 0;
    const char* s = plist_get_string_ptr(node, &length);
    return s ? QString::fromUtf8(s, qsizetype(length)) : QString();
}

} // namespace

// Works on the raw bytes, so that the constructor can refuse a file before libplist builds any
// node from it. nullopt means that no problem was found.
std::optional<QString> checkArchiveBytes(const QByteArray& data, const ArchiveLimits& given)
{
    const ArchiveLimits limits = given.forSize(std::size_t(data.size()));
    if (std::size_t(data.size()) > limits.maxBytes)
        return QStringLiteral("the archive is too large (%1 bytes; the limit is %2)").arg(data.size()).arg(limits.maxBytes);
    return checkPropertyListBytes(data, {limits.maxObjects, 32, limits.maxNodes});
}

struct KeyedUnarchiver::Impl {
    plist_t root = nullptr;
    // These node pointers, like top and frames, are borrowed from root and valid only as long as
    // it is.
    std::vector<plist_t> objects; // $objects by index
    plist_t top = nullptr;
    std::uint64_t count = 0;
    std::vector<plist_t> frames; // dictionaries of the objects being decoded
    // By object index: the values built once and kept, and what each cost
    // (0: not kept).
    std::vector<Value> done;
    std::vector<std::size_t> weight;
    // True while the entry is being decoded; reaching it again during that time is a reference
    // cycle.
    std::vector<bool> open;
    // Values handed out so far, with a shared one counted in full at each use. A small file whose
    // entries refer to each other many times over can unfold into a huge result, and this is what
    // stops it.
    std::size_t expanded = 0;
    // Number of class objects, arrays and dictionaries among them, that are being decoded inside
    // one another right now.
    std::size_t depth = 0;

    ~Impl()
    {
        if (root)
            plist_free(root);
    }
};

// A constructor cannot return an error, so callers have to look at failed(). A return before $top
// is read leaves top null, which lookup and topLevelKeys treat as having no keys.
KeyedUnarchiver::KeyedUnarchiver(const QByteArray& data, const ArchiveRegistry& registry, ArchiveLimits limits)
    : _registry(registry), _limits(limits.forSize(std::size_t(data.size()))), _d(std::make_unique<Impl>())
{
    if (auto problem = checkArchiveBytes(data, _limits)) {
        failWithError(*problem);
        return;
    }
    // Accepts both the binary and the XML form.
    plist_from_memory(data.constData(), std::uint32_t(data.size()), &_d->root);
    if (!_d->root) {
        failWithError(QStringLiteral("the file is not a property list, or it is damaged"));
        return;
    }
    plist_t root = _d->root;
    if (plist_get_node_type(root) != PLIST_DICT) {
        failWithError(QStringLiteral("not a keyed archive: the property list is not a dictionary"));
        return;
    }
    plist_t archiver = plist_dict_get_item(root, "$archiver");
    if (!archiver || plist_get_node_type(archiver) != PLIST_STRING || stringOf(archiver) != "NSKeyedArchiver") {
        failWithError(QStringLiteral("not a keyed archive: $archiver is not \"NSKeyedArchiver\""));
        return;
    }
    plist_t version = plist_dict_get_item(root, "$version");
    std::uint64_t v = 0;
    // The comma expression reads the number only once the node is known to be an integer, and then
    // compares it.
    if (!version || plist_get_node_type(version) != PLIST_UINT || (plist_get_uint_val(version, &v), v != 100000)) {
        failWithError(QStringLiteral("the keyed archive's $version is missing or not 100000"));
        return;
    }
    plist_t objects = plist_dict_get_item(root, "$objects");
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY) {
        failWithError(QStringLiteral("the keyed archive has no $objects array"));
        return;
    }
    _d->count = plist_array_get_size(objects);
    if (_d->count > _limits.maxObjects) {
        failWithError(QStringLiteral("the keyed archive has %1 objects (the limit is %2)")
                          .arg(_d->count)
                          .arg(_limits.maxObjects));
        return;
    }
    // resolve needs access by index. count is taken again from the vector itself, so a uid below
    // count is a valid index into it.
    _d->objects = plistArrayItems(objects);
    _d->count = _d->objects.size();
    // resolve turns uid 0 into null without looking at the entry, so entry 0 has to be "$null".
    plist_t null = _d->count ? _d->objects[0] : nullptr;
    if (!null || plist_get_node_type(null) != PLIST_STRING || stringOf(null) != "$null") {
        failWithError(QStringLiteral("the keyed archive's $objects does not start with \"$null\""));
        return;
    }
    _d->top = plist_dict_get_item(root, "$top");
    if (!_d->top || plist_get_node_type(_d->top) != PLIST_DICT) {
        failWithError(QStringLiteral("the keyed archive has no $top dictionary"));
        return;
    }
    // One slot per entry in each table, so the range check in resolve covers all three.
    _d->open.assign(_d->count, false);
    _d->done.resize(_d->count);
    _d->weight.assign(_d->count, 0);
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

void KeyedUnarchiver::failWithError(const QString& message)
{
    if (_error.isEmpty())
        _error = message;
}

const void* KeyedUnarchiver::lookup(std::string_view key) const
{
    // The key gets the same escaping as in the archiver, and the innermost object being decoded is
    // searched, with no fallback to $top. A missing key gives nullptr.
    if (!_d->top)
        return nullptr;
    plist_t dict = _d->frames.empty() ? _d->top : _d->frames.back();
    return plist_dict_get_item(dict, archivedKey(key).c_str());
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const
{
    // A key that refers to $null counts as present. This is the way to tell it from a missing key,
    // since decodeValueForKey gives null for both.
    return !failed() && lookup(key);
}

QStringList KeyedUnarchiver::topLevelKeys() const
{
    QStringList keys;
    if (!_d->top)
        return keys;
    for (const auto& [key, value] : plistDictItems(_d->top))
        keys << QString::fromStdString(key);
    return keys;
}

std::optional<std::uint64_t> KeyedUnarchiver::uidOf(const void* n) const
{
    plist_t node = plist_t(n);
    std::uint64_t uid = 0;
    switch (plist_get_node_type(node)) {
    case PLIST_UID:
        plist_get_uid_val(node, &uid);
        return uid;
    case PLIST_DICT: { // the XML form of a reference: <dict><key>CF$UID</key><integer>n</integer></dict>
        // An object's dictionary carries other keys such as $class, so only a dictionary with
        // CF$UID as its sole entry is taken as a reference.
        if (plist_dict_get_size(node) != 1)
            return std::nullopt;
        plist_t value = plist_dict_get_item(node, "CF$UID");
        if (!value || plist_get_node_type(value) != PLIST_UINT)
            return std::nullopt;
        plist_get_uint_val(value, &uid);
        return uid;
    }
    default:
        return std::nullopt;
    }
}

// Copies a leaf node into a Value. References, arrays and dictionaries give nullopt, and the
// callers decide what those mean.
std::optional<Value> KeyedUnarchiver::scalar(const void* n) const
{
    plist_t node = plist_t(n);
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return Value(std::int64_t(u)); // libplist keeps signed integers in two's complement
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING:
        return Value(stringOf(node));
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        return Value(QByteArray(p, qsizetype(length)));
    }
    case PLIST_DATE: {
        std::int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Seconds and microseconds join into one double: 10 and 500000 give 10.5.
        return Value(Date{double(sec) + double(usec) / 1e6});
    }
    default:
        return std::nullopt;
    }
}

Value KeyedUnarchiver::valueForNode(const void* node)
{
    if (failed())
        return {};
    // References are tried first, because in the XML form one is a dictionary and would otherwise
    // be refused below as a bare one.
    if (auto uid = uidOf(node))
        return resolve(*uid);
    if (auto v = scalar(node)) {
        // Inline scalars count against the limit too, so a long array of plain numbers is not
        // free.
        if (++_d->expanded > _limits.maxExpanded)
            failWithError(QStringLiteral("the archive expands to too many values"));
        return *v;
    }
    failWithError(QStringLiteral("the archive holds a bare %1 where a value or a reference belongs")
                      .arg(plist_get_node_type(plist_t(node)) == PLIST_ARRAY ? "array" : "dictionary"));
    return {};
}

Value KeyedUnarchiver::resolve(std::uint64_t uid)
{
    if (failed())
        return {};
    if (uid >= _d->count) {
        failWithError(
            QStringLiteral("the archive refers to object %1, but it has only %2 objects").arg(uid).arg(_d->count));
        return {};
    }
    // Null costs nothing and is not counted.
    if (uid == 0)
        return {};
    // A kept value is charged its full weight again at each use: one that took 500 values to build
    // costs 5000 over ten uses. Without this, levels of sharing that each double the one below
    // would pass the limit unnoticed.
    if (_d->weight[uid]) {
        _d->expanded += _d->weight[uid];
        if (_d->expanded > _limits.maxExpanded) {
            failWithError(QStringLiteral("the archive expands to too many values"));
            return {};
        }
        return _d->done[uid];
    }
    // An open entry has no weight yet, so it cannot have been answered by the branch above.
    if (_d->open[uid]) {
        failWithError(QStringLiteral("object %1 of the archive contains itself (reference cycle)").arg(uid));
        return {};
    }
    // Decoding recurses on the native stack, and this bound keeps nested archives from exhausting
    // it. It applies before the entry's kind is known, so a scalar at that level is refused as
    // well.
    if (_d->depth >= _limits.maxDepth) {
        failWithError(QStringLiteral("the archive's objects are nested too deeply (more than %1 levels)")
                          .arg(_limits.maxDepth));
        return {};
    }
    // Taken before the entry counts itself, so a kept weight is at least 1 and 0 stays free to
    // mean "not kept".
    const std::size_t start = _d->expanded;
    if (++_d->expanded > _limits.maxExpanded) {
        failWithError(QStringLiteral("the archive expands to too many values"));
        return {};
    }
    plist_t node = _d->objects[uid];
    Value value;
    // An entry is a scalar or a class object. One that is itself just a reference, or a bare
    // array, is refused, so references never chain.
    if (auto v = scalar(node)) {
        value = *v;
    } else if (plist_get_node_type(node) == PLIST_DICT && !uidOf(node)) {
        _d->open[uid] = true;
        ++_d->depth;
        value = decodeClassObject(uid, node);
        --_d->depth;
        _d->open[uid] = false;
    } else {
        failWithError(QStringLiteral("object %1 of the archive is neither a value nor an object").arg(uid));
    }
    // Nothing is kept after a failure, as the value may be only partly built.
    if (failed())
        return {};
    // Arrays and dictionaries are values: one used again is built again
    // (and counted again), so that none is copied here, which would cost
    // as much as building it for every record of a large label.
    if (!value.is(Value::Kind::Array) && !value.is(Value::Kind::Dictionary)) {
        // Keeping objects also preserves sharing: two references to one entry give the same
        // object, matching how the archiver writes it once.
        _d->done[uid] = value;
        // With start at 40 and expanded now at 43 the weight is 3: the entry itself and two values
        // inside it.
        _d->weight[uid] = _d->expanded - start;
    }
    return value;
}

// Built-in container and value classes are matched by name first, and the registry is asked only
// for other names. The class comes from $classname alone; the $classes chain is not read.
Value KeyedUnarchiver::decodeClassObject(std::uint64_t uid, const void* d)
{
    plist_t dict = plist_t(d);
    plist_t classRef = plist_dict_get_item(dict, "$class");
    const auto classUid = classRef ? uidOf(classRef) : std::nullopt;
    // Index 0 is "$null" and cannot describe a class.
    if (!classUid || *classUid == 0 || *classUid >= _d->count) {
        failWithError(QStringLiteral("object %1 of the archive has no valid $class").arg(uid));
        return {};
    }
    plist_t classDict = _d->objects[*classUid];
    plist_t nameNode = plist_get_node_type(classDict) == PLIST_DICT ? plist_dict_get_item(classDict, "$classname")
                                                                     : nullptr;
    if (!nameNode || plist_get_node_type(nameNode) != PLIST_STRING) {
        failWithError(QStringLiteral("object %1 of the archive has a class without a $classname").arg(uid));
        return {};
    }
    const QString name = stringOf(nameNode);

    // Fetches a required member of this object. Missing and mistyped ones both record the error
    // here, so callers only need to return.
    auto member = [&](const char* key, plist_type type) -> plist_t {
        plist_t n = plist_dict_get_item(dict, key);
        if (!n || plist_get_node_type(n) != type) {
            failWithError(QStringLiteral("the %1 (object %2) has no valid %3").arg(name).arg(uid).arg(key));
            return nullptr;
        }
        return n;
    };

    // Sets come back as arrays in their stored order, with duplicates left in.
    if (name == "NSArray" || name == "NSMutableArray" || name == "NSSet" || name == "NSMutableSet") {
        plist_t refs = member("NS.objects", PLIST_ARRAY);
        if (!refs)
            return {};
        ValueArray array;
        const std::vector<plist_t> items = plistArrayItems(refs);
        array.reserve(items.size());
        // Stops at the first failure instead of walking the rest of a long array for null values.
        for (std::size_t i = 0; i < items.size() && !failed(); ++i)
            array.push_back(valueForNode(items[i]));
        return failed() ? Value() : Value(std::move(array));
    }
    if (name == "NSDictionary" || name == "NSMutableDictionary") {
        plist_t keys = member("NS.keys", PLIST_ARRAY);
        plist_t values = keys ? member("NS.objects", PLIST_ARRAY) : nullptr;
        if (!values)
            return {};
        const std::vector<plist_t> keyItems = plistArrayItems(keys);
        const std::vector<plist_t> valueItems = plistArrayItems(values);
        const std::size_t n = keyItems.size();
        // Keys and values are paired by position, so differing counts leave no way to match them.
        if (valueItems.size() != n) {
            failWithError(QStringLiteral("the %1 (object %2) has %3 keys but %4 values")
                              .arg(name)
                              .arg(uid)
                              .arg(n)
                              .arg(valueItems.size()));
            return {};
        }
        ValueDictionary dictionary;
        for (std::size_t i = 0; i < n && !failed(); ++i) {
            const Value key = valueForNode(keyItems[i]);
            // A null key is refused here too, since its kind is not String.
            if (!failed() && !key.is(Value::Kind::String)) {
                failWithError(QStringLiteral("the %1 (object %2) has a key that is %3, not a string")
                                  .arg(name)
                                  .arg(uid)
                                  .arg(Value::kindName(key.kind())));
                break;
            }
            Value value = valueForNode(valueItems[i]);
            // If a key occurs twice, the later value replaces the earlier one.
            dictionary.insert_or_assign(key.toString(), std::move(value));
        }
        return failed() ? Value() : Value(std::move(dictionary));
    }
    if (name == "NSString" || name == "NSMutableString") {
        plist_t s = member("NS.string", PLIST_STRING);
        return s ? Value(stringOf(s)) : Value();
    }
    if (name == "NSData" || name == "NSMutableData") {
        plist_t data = member("NS.data", PLIST_DATA);
        // member has already proved the node's type, so scalar holds a value here and for NS.time
        // below.
        return data ? *scalar(data) : Value();
    }
    if (name == "NSDate") {
        plist_t time = member("NS.time", PLIST_REAL);
        return time ? Value(Date{scalar(time)->toReal()}) : Value();
    }
    // A null result without an error is valid; callers tell it from a failure by failed().
    if (name == "NSNull")
        return {};

    // The registry decides which classes a file may create: a name not found in it ends the
    // decoding.
    const auto cls = _registry.find(name);
    if (!cls) {
        failWithError(QStringLiteral("the archive contains an object of class \"%1\", which is not allowed here").arg(name));
        return {};
    }
    // While cls->decode runs, its key lookups go to this object's dictionary. The frame must be
    // popped before the result is checked, or the outer object would go on reading from the wrong
    // dictionary.
    _d->frames.push_back(dict);
    ArchivablePtr object = cls->decode(*this);
    _d->frames.pop_back();
    if (failed())
        return {};
    // A decode function may return null without saying why; that still fails the archive.
    if (!object) {
        failWithError(QStringLiteral("the %1 (object %2) could not be decoded").arg(name).arg(uid));
        return {};
    }
    return Value(std::move(object));
}

void KeyedUnarchiver::wrongKind(std::string_view key, const Value& v, const char* wanted)
{
    failWithError(QStringLiteral("the value for the key \"%1\" is %2, not %3")
                      .arg(keyText(key), Value::kindName(v.kind()), QLatin1String(wanted)));
}

Value KeyedUnarchiver::decodeValueForKey(std::string_view key)
{
    if (failed())
        return {};
    const void* node = lookup(key);
    // A missing key and a stored null both give a null Value. The typed methods below return their
    // default for it without an error, while a value of the wrong kind fails the whole archive.
    return node ? valueForNode(node) : Value();
}

bool KeyedUnarchiver::decodeBoolForKey(std::string_view key)
{
    const Value v = decodeValueForKey(key);
    // Integers pass as booleans, and decodeInt64ForKey accepts booleans in turn.
    if (v.is(Value::Kind::Bool) || v.is(Value::Kind::Integer))
        return v.toBool();
    if (!v.isNull())
        wrongKind(key, v, "a boolean");
    return false;
}

std::int64_t KeyedUnarchiver::decodeInt64ForKey(std::string_view key)
{
    const Value v = decodeValueForKey(key);
    if (v.is(Value::Kind::Integer) || v.is(Value::Kind::Bool))
        return v.toInteger();
    if (!v.isNull())
        wrongKind(key, v, "an integer");
    return 0;
}

std::int32_t KeyedUnarchiver::decodeInt32ForKey(std::string_view key)
{
    const std::int64_t i = decodeInt64ForKey(key);
    // 2147483648 is refused and -2147483648 still fits. The 0 that comes back after an earlier
    // failure passes through.
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) {
        failWithError(QStringLiteral("the value for the key \"%1\" (%2) does not fit a 32-bit integer").arg(keyText(key)).arg(i));
        return 0;
    }
    return std::int32_t(i);
}

double KeyedUnarchiver::decodeDoubleForKey(std::string_view key)
{
    const Value v = decodeValueForKey(key);
    // Whole numbers stored as integers are accepted as reals, but booleans are not.
    if (v.is(Value::Kind::Real) || v.is(Value::Kind::Integer))
        return v.toReal();
    if (!v.isNull())
        wrongKind(key, v, "a real number");
    return 0;
}

float KeyedUnarchiver::decodeFloatForKey(std::string_view key)
{
    const double d = decodeDoubleForKey(key);
    // A finite value such as 1e39 is refused, while infinities and NaN pass on to the float
    // unchanged.
    if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX)) {
        failWithError(QStringLiteral("the value for the key \"%1\" (%2) does not fit a float").arg(keyText(key)).arg(d));
        return 0;
    }
    return float(d);
}

// nullopt stands for missing, null and failed alike; geometry answers each with a zero shape, and
// only failed() tells them apart.
std::optional<QString> KeyedUnarchiver::stringForGeometry(std::string_view key)
{
    const Value v = decodeValueForKey(key);
    if (v.is(Value::Kind::String))
        return v.toString();
    if (!v.isNull())
        wrongKind(key, v, "a string");
    return std::nullopt;
}

namespace {
template <class T, class Parse>
T geometry(KeyedUnarchiver& coder, std::string_view key, const std::optional<QString>& text, Parse parse,
           const char* what)
{
    if (!text)
        return T{};
    // The parser sees a view into utf8, so the bytes need a named local that outlives the call.
    const QByteArray utf8 = text->toUtf8();
    if (auto g = parse(std::string_view(utf8.constData(), std::size_t(utf8.size()))))
        return *g;
    // The quoted text is cut to 80 characters, so that a huge string in the file does not end up
    // in the message.
    coder.failWithError(QStringLiteral("the value for the key \"%1\" (\"%2\") is not a %3")
                            .arg(keyText(key), text->left(80), QLatin1String(what)));
    return T{};
}
} // namespace

Point KeyedUnarchiver::decodePointForKey(std::string_view key)
{
    return geometry<Point>(*this, key, stringForGeometry(key), pointFromString, "point");
}

Size KeyedUnarchiver::decodeSizeForKey(std::string_view key)
{
    return geometry<Size>(*this, key, stringForGeometry(key), sizeFromString, "size");
}

Rect KeyedUnarchiver::decodeRectForKey(std::string_view key)
{
    return geometry<Rect>(*this, key, stringForGeometry(key), rectFromString, "rectangle");
}

QString KeyedUnarchiver::decodeStringForKey(std::string_view key)
{
    const Value v = decodeValueForKey(key);
    if (!v.isNull() && !v.is(Value::Kind::String))
        wrongKind(key, v, "a string");
    return v.toString();
}

QByteArray KeyedUnarchiver::decodeDataForKey(std::string_view key)
{
    const Value v = decodeValueForKey(key);
    if (!v.isNull() && !v.is(Value::Kind::Data))
        wrongKind(key, v, "data");
    return v.toData();
}

ValueArray KeyedUnarchiver::decodeArrayForKey(std::string_view key)
{
    // resolve does not keep arrays or dictionaries, so the one built here is this caller's own,
    // and asking for the same key again builds it, and counts it, anew.
    Value v = decodeValueForKey(key);
    if (!v.isNull() && !v.is(Value::Kind::Array))
        wrongKind(key, v, "an array");
    return failed() ? ValueArray() : v.takeArray();
}

ValueDictionary KeyedUnarchiver::decodeDictionaryForKey(std::string_view key)
{
    Value v = decodeValueForKey(key);
    if (!v.isNull() && !v.is(Value::Kind::Dictionary))
        wrongKind(key, v, "a dictionary");
    return failed() ? ValueDictionary() : v.takeDictionary();
}

ArchivablePtr KeyedUnarchiver::decodeObjectForKey(std::string_view key)
{
    const Value v = decodeValueForKey(key);
    if (!v.isNull() && !v.is(Value::Kind::Object))
        wrongKind(key, v, "an object");
    // Later calls that reach the same $objects entry return the same shared object, so a change
    // made through one pointer shows through the others.
    return failed() ? ArchivablePtr() : v.toObject();
}

} // namespace fnd
