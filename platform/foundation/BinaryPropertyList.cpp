/*
 * Turns a libplist tree into binary property list bytes in two passes. The first walks the tree
 * depth first and gives each node and each dictionary key an index in one list; the second writes
 * the list in that order, notes where each object starts, and ends with the offset table and
 * trailer. The passes are separate because the width of a reference depends on the final number of
 * entries, which must be known before the first container is written.
 */
#include "BinaryPropertyList.h"

#include "PlistNodes.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

namespace fnd {

namespace {

// 1, 2, 4 or 8: the widths every reader takes.
unsigned widthFor(std::uint64_t v)
{
    // Sizes in between round up: 70000 would fit three bytes and gets 4.
    return v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : v <= 0xFFFFFFFFu ? 4 : 8;
}

void putBigEndian(QByteArray& out, std::uint64_t v, unsigned n)
{
    for (unsigned i = n; i-- > 0;)
        out.append(char((v >> (8 * i)) & 0xFF));
}

void putInteger(QByteArray& out, std::uint64_t v)
{
    // Negative numbers (two's complement, as libplist keeps them) take eight bytes and read back signed.
    const unsigned n = std::int64_t(v) < 0 ? 8 : widthFor(v);
    // The low bits hold the power of two of the byte count: 300 needs two bytes and becomes 0x11
    // 0x01 0x2C.
    out.append(char(0x10 | (n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3)));
    putBigEndian(out, v, n);
}

// Reals and dates: a marker and the eight bytes of the double.
void putDouble(QByteArray& out, unsigned char marker, double d)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    out.append(char(marker));
    putBigEndian(out, bits, 8);
}

void putMarker(QByteArray& out, unsigned kind, std::uint64_t count)
{
    // Up to 14 the count fits in the marker; 15 there says an integer object with the count
    // follows. A 20-byte ASCII string starts 0x5F 0x10 0x14.
    if (count < 15) {
        out.append(char((kind << 4) | unsigned(count)));
    } else {
        out.append(char((kind << 4) | 0xF));
        putInteger(out, count);
    }
}

struct Entry {
    plist_t node = nullptr;  // the node, or nullptr for a dictionary key
    QByteArray key;          // the key's UTF-8 text
    // Indices into the writer's entries; a dictionary has all its keys first, then the values in
    // the same order.
    std::vector<std::uint64_t> refs;
};

class Writer {
public:
    std::uint64_t add(plist_t node)
    {
        // The slot is taken before any child is added, so the root gets index 0, as the trailer
        // states.
        const std::uint64_t index = _entries.size();
        _entries.push_back({node, {}, {}});
        const plist_type type = plist_get_node_type(node);
        if (type == PLIST_ARRAY) {
            std::vector<std::uint64_t> refs;
            for (plist_t item : plistArrayItems(node))
                refs.push_back(add(item));
            // Looked up by index again, since adding the children may have moved the entries in
            // memory.
            _entries[index].refs = std::move(refs);
        } else if (type == PLIST_DICT) {
            std::vector<std::uint64_t> keys, values;
            for (const auto& [key, value] : plistDictItems(node)) {
                // A root {"a": 1} takes 0, its key 1 and the value 2, which gives the refs 1, 2.
                // Equal keys or values are not shared.
                keys.push_back(_entries.size());
                _entries.push_back({nullptr, QByteArray::fromStdString(key), {}});
                values.push_back(add(value));
            }
            keys.insert(keys.end(), values.begin(), values.end());
            _entries[index].refs = std::move(keys);
        }
        return index;
    }

    QByteArray write()
    {
        QByteArray out("bplist00");
        const unsigned refSize = widthFor(_entries.size());
        std::vector<std::uint64_t> offsets;
        offsets.reserve(_entries.size());
        for (const Entry& e : _entries) {
            offsets.push_back(std::uint64_t(out.size()));
            if (!writeObject(out, e, refSize))
                return {};
        }
        const std::uint64_t tableAt = std::uint64_t(out.size());
        // Objects all start before the table, so a width that holds the table's position holds
        // every offset.
        const unsigned offsetSize = widthFor(tableAt);
        for (std::uint64_t o : offsets)
            putBigEndian(out, o, offsetSize);
        // These six zeros, the two sizes and three eight-byte numbers make the 32-byte trailer,
        // which readers find from the end of the data.
        out.append(6, '\0');
        out.append(char(offsetSize));
        out.append(char(refSize));
        putBigEndian(out, _entries.size(), 8);
        putBigEndian(out, 0, 8); // the root is the first object
        putBigEndian(out, tableAt, 8);
        return out;
    }

private:
    static void putString(QByteArray& out, const QByteArray& utf8)
    {
        bool ascii = true;
        for (char c : utf8)
            if (uchar(c) >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) {
            putMarker(out, 0x5, std::uint64_t(utf8.size()));
            out.append(utf8);
            return;
        }
        const QString s = QString::fromUtf8(utf8);
        // The count is in UTF-16 units, not bytes: "é" is two bytes of UTF-8 but becomes 0x61 0x00
        // 0xE9.
        putMarker(out, 0x6, std::uint64_t(s.size()));
        for (QChar c : s)
            putBigEndian(out, c.unicode(), 2);
    }

    static bool writeObject(QByteArray& out, const Entry& e, unsigned refSize)
    {
        if (!e.node) {
            putString(out, e.key);
            return true;
        }
        plist_t node = e.node;
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            out.append(char(b ? 0x09 : 0x08));
            return true;
        }
        case PLIST_UINT: {
            std::uint64_t v = 0;
            plist_get_uint_val(node, &v);
            putInteger(out, v);
            return true;
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            putDouble(out, 0x23, d);
            return true;
        }
        case PLIST_DATE: {
            std::int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            putDouble(out, 0x33, double(sec) + double(usec) / 1e6);
            return true;
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* p = plist_get_data_ptr(node, &length);
            putMarker(out, 0x4, length);
            out.append(p, qsizetype(length));
            return true;
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* p = plist_get_string_ptr(node, &length);
            putString(out, QByteArray(p, qsizetype(length)));
            return true;
        }
        case PLIST_UID: {
            std::uint64_t v = 0;
            plist_get_uid_val(node, &v);
            const unsigned n = widthFor(v);
            // Unlike an integer's marker, this one holds the byte count less one: 300 becomes 0x81
            // 0x01 0x2C.
            out.append(char(0x80 | (n - 1)));
            putBigEndian(out, v, n);
            return true;
        }
        case PLIST_ARRAY:
        case PLIST_DICT: {
            const bool dict = plist_get_node_type(node) == PLIST_DICT;
            // A dictionary counts pairs, so six refs give the marker 0xD3.
            putMarker(out, dict ? 0xD : 0xA, dict ? e.refs.size() / 2 : e.refs.size());
            for (std::uint64_t r : e.refs)
                putBigEndian(out, r, refSize);
            return true;
        }
        default:
            // One node of any other type makes write() drop everything and return an empty array.
            return false;
        }
    }

    std::vector<Entry> _entries;
};

} // namespace

QByteArray writeBinaryPropertyList(void* root)
{
    Writer writer;
    // Entries keep the node pointers, not copies, so the tree must stay alive and unchanged until
    // write() returns.
    writer.add(plist_t(root));
    return writer.write();
}

} // namespace fnd
