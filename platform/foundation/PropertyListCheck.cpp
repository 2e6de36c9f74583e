/*
 * Measures a property list from its raw bytes, so that a damaged, too deep or too large one is
 * refused before a parser builds nodes from it. Binary lists have their trailer checked first,
 * then every object reachable from the top one is visited, its header being parsed before its
 * references are followed. XML lists are scanned once for tags. The first problem found is
 * returned as a message; nullopt means that none was found.
 */
#include "PropertyListCheck.h"

#include <cstring>
#include <vector>

namespace fnd {

namespace {

// Reads n bytes, highest first: 01 02 gives 258. The caller must have checked that they exist, and
// n may not exceed 8, or the high bytes would be shifted out.
std::uint64_t readBigEndian(const unsigned char* p, unsigned n)
{
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Points into the caller's bytes without copying them, so they must outlive it. check() must run
// first, as it sets the widths, count and table offset that the other methods rely on.
class BinaryList {
public:
    BinaryList(const QByteArray& bytes, const PropertyListBounds& bounds)
        : _p(reinterpret_cast<const unsigned char*>(bytes.constData())), _size(std::size_t(bytes.size())),
          _bounds(bounds)
    {
    }

    std::optional<QString> check()
    {
        // Header, one byte and trailer make 41 bytes; with fewer, the trailer pointer below could
        // fall before the buffer.
        if (_size < 8 + 1 + 32)
            return QStringLiteral("the binary property list is truncated");
        const unsigned char* t = _p + _size - 32;
        _offsetSize = t[6];
        _refSize = t[7];
        _count = readBigEndian(t + 8, 8);
        const std::uint64_t topObject = readBigEndian(t + 16, 8);
        // Comes from the input and may be huge, so below it is compared with both ends before
        // anything is subtracted, and the table's room is found by division, which cannot
        // overflow.
        _tableOffset = readBigEndian(t + 24, 8);
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8)
            return damaged();
        // Bounded here because walk() allocates two vectors of this length.
        if (_count == 0 || _count > _bounds.maxObjects)
            return QStringLiteral("the binary property list has %1 objects (the limit is %2)")
                .arg(_count)
                .arg(_bounds.maxObjects);
        // Each object takes at least its marker byte.
        if (topObject >= _count || _tableOffset < 8 || _tableOffset >= _size - 32
            || (_size - 32 - _tableOffset) / _offsetSize < _count || _tableOffset - 8 < _count)
            return QStringLiteral("the binary property list is truncated or damaged");
        // One-byte references can name 256 objects, so a count of 257 is refused. Width 8 is left
        // out because shifting by 64 is undefined.
        if (_refSize < 8 && _count > (std::uint64_t(1) << (8 * _refSize)))
            return damaged();
        return walk(topObject);
    }

private:
    struct Object {
        std::uint64_t refsAt = 0; // offset of the first reference
        std::uint64_t refs = 0;   // number of references
        std::uint64_t keys = 0;   // of them, the first this many are dictionary keys
    };

    // libplist aborts on a dictionary key that is no string or holds a NUL,
    // so keys are checked here. Called on objects parse() has accepted.
    bool isPlainKey(std::uint64_t i) const
    {
        // The index must be below _count, which walk() checks first; parse() then supplies the
        // place and length of the text.
        Object ignored;
        std::uint64_t pos = 0, count = 0;
        if (parse(i, ignored, &pos, &count))
            return false;
        const unsigned kind = _p[readBigEndian(_p + _tableOffset + i * _offsetSize, _offsetSize)] >> 4;
        if (kind == 0x5)
            return !memchr(_p + pos, 0, count);
        if (kind != 0x6)
            return false;
        // Here count is in two-byte units: 00 41 passes, while 00 00 is a NUL.
        for (std::uint64_t u = 0; u < count; ++u)
            if (!_p[pos + 2 * u] && !_p[pos + 2 * u + 1])
                return false;
        return true;
    }

    std::optional<QString> damaged() const { return QStringLiteral("the binary property list is truncated or damaged"); }

    // Reads the object header at index i: where its references are, checking its bytes lie in the object area.
    std::optional<QString> parse(std::uint64_t i, Object& out, std::uint64_t* contentAt = nullptr,
                                 std::uint64_t* contentCount = nullptr) const
    {
        // Reading this entry needs i below _count; check() has made sure the table holds that
        // many.
        const std::uint64_t at = readBigEndian(_p + _tableOffset + i * _offsetSize, _offsetSize);
        if (at < 8 || at >= _tableOffset)
            return damaged();
        const unsigned char marker = _p[at];
        const unsigned kind = marker >> 4, low = marker & 0xF;
        std::uint64_t pos = at + 1;
        // pos never passes _tableOffset, so the subtraction cannot wrap, as pos + n could with a
        // huge n.
        auto need = [&](std::uint64_t n) { return n <= _tableOffset - pos; };
        std::uint64_t count = low;
        // Example: 5F 10 14 is a string whose count is in the one-byte integer 14, that is 20
        // bytes. Kind 8 is excepted because its low bits are its own length less one.
        if (kind >= 0x4 && kind != 0x8 && low == 0xF) { // the count follows as an integer object
            if (!need(1))
                return damaged();
            const unsigned char intMarker = _p[pos++];
            if ((intMarker >> 4) != 0x1 || (intMarker & 0xF) > 3)
                return damaged();
            const unsigned n = 1u << (intMarker & 0xF);
            if (!need(n))
                return damaged();
            count = readBigEndian(_p + pos, n);
            pos += n;
        }
        std::uint64_t bytes = 0;
        switch (kind) {
        case 0x0:
            if (marker != 0x00 && marker != 0x08 && marker != 0x09 && marker != 0x0F)
                return damaged();
            break;
        case 0x1:
            if (low > 4)
                return damaged();
            bytes = 1u << low;
            break;
        case 0x2:
            if (low != 2 && low != 3)
                return damaged();
            bytes = 1u << low;
            break;
        case 0x3:
            if (marker != 0x33)
                return damaged();
            bytes = 8;
            break;
        case 0x4: case 0x5: case 0x7:
            bytes = count;
            break;
        case 0x6:
            // Tested before doubling: a count of 2^63 would double to 0 and pass need().
            if (count > _size)
                return damaged();
            bytes = count * 2;
            break;
        case 0x8:
            bytes = low + 1u;
            break;
        case 0xA: case 0xB: case 0xC: case 0xD: {
            // The product may wrap, but the count test below comes first and rejects such a value.
            // A dictionary of 3 entries with two-byte references has 6 references in 12 bytes, the
            // first 3 being keys.
            const std::uint64_t refs = kind == 0xD ? count * 2 : count;
            if (count > _size || refs > _size / _refSize)
                return damaged();
            bytes = refs * _refSize;
            out.refsAt = pos;
            out.refs = refs;
            out.keys = kind == 0xD ? count : 0;
            break;
        }
        default:
            return damaged();
        }
        if (!need(bytes))
            return damaged();
        // Handed out only once the content is known to lie in the object area, so isPlainKey() can
        // read it directly.
        if (contentAt)
            *contentAt = pos;
        if (contentCount)
            *contentCount = count;
        return std::nullopt;
    }

    // Depth-first over the references without recursion: finds cycles, the
    // deepest nesting and the node count a parser that copies shared objects makes.
    std::optional<QString> walk(std::uint64_t top)
    {
        // Open means on the stack, so meeting such an object again is a cycle; Done means its
        // weight is final and can be reused.
        enum : unsigned char { Unseen, Open, Done };
        std::vector<unsigned char> state(_count, Unseen);
        std::vector<std::uint64_t> weight(_count, 0);
        // weight starts at 1 for the object itself and gains the weight of each child as it is
        // finished.
        struct Frame {
            std::uint64_t index;
            Object object;
            std::uint64_t next = 0;
            std::uint64_t weight = 1;
        };
        std::vector<Frame> stack;
        auto open = [&](std::uint64_t i) -> std::optional<QString> {
            Frame f{i, {}};
            if (auto e = parse(i, f.object))
                return e;
            // Only objects with references count as a level: at a limit of 2, a string inside the
            // second container passes, a filled array there does not.
            if (f.object.refs && stack.size() + 1 > _bounds.maxDepth)
                return QStringLiteral("the property list is nested too deeply");
            state[i] = Open;
            stack.push_back(f);
            return std::nullopt;
        };
        if (auto e = open(top))
            return e;
        while (!stack.empty()) {
            // This reference is taken afresh on each pass, since open() may move the stack's
            // storage; f must not be used after that call.
            Frame& f = stack.back();
            if (f.next == f.object.refs) {
                state[f.index] = Done;
                weight[f.index] = f.weight;
                // Copied because pop_back() destroys the frame that f refers to.
                const std::uint64_t w = f.weight;
                stack.pop_back();
                if (!stack.empty())
                    stack.back().weight += w;
                // The parent is checked after each addition, so sums stop growing soon after the
                // bound; the top object has no parent and is checked itself.
                if (stack.empty() ? w > _bounds.maxNodes : stack.back().weight > _bounds.maxNodes)
                    return QStringLiteral("the property list expands to too many values");
                continue;
            }
            const std::uint64_t ref = readBigEndian(_p + f.object.refsAt + f.next * _refSize, _refSize);
            const bool isKey = f.next < f.object.keys;
            // Advanced before open(), so that the walk resumes at the next reference when it
            // returns to this frame.
            ++f.next;
            // Must precede the lines below, which use ref as an index into the offset table and
            // the vectors.
            if (ref >= _count)
                return QStringLiteral("the binary property list refers to object %1 of %2").arg(ref).arg(_count);
            if (isKey && !isPlainKey(ref))
                return QStringLiteral("the binary property list has a dictionary key that is not a plain string");
            if (state[ref] == Open)
                return QStringLiteral("the binary property list contains itself (reference cycle)");
            // A shared object is not walked again, yet its full weight is added for each use.
            // Arrays that each name the next one twice weigh 1, 3, 7, 15 and so on above a single
            // leaf, so a short list can still exceed the bound.
            if (state[ref] == Done) {
                f.weight += weight[ref];
                if (f.weight > _bounds.maxNodes)
                    return QStringLiteral("the property list expands to too many values");
                continue;
            }
            if (auto e = open(ref))
                return e;
        }
        return std::nullopt;
    }

    const unsigned char* _p;
    std::size_t _size;
    PropertyListBounds _bounds;
    unsigned _offsetSize = 0, _refSize = 0;
    std::uint64_t _count = 0, _tableOffset = 0;
};

// XML lists nest only through <array> and <dict>; counting them bounds the
// parser's recursion, and counting element tags bounds the nodes it builds.
std::optional<QString> checkXml(const QByteArray& bytes, const PropertyListBounds& bounds)
{
    std::size_t depth = 0;
    std::size_t nodes = 0;
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    for (; p < end; ++p) {
        if (*p != '<')
            continue;
        const std::size_t left = std::size_t(end - p);
        // Opening tags are counted whatever their name, <plist> and <key> included; closing tags,
        // <? and <! do not start with a letter.
        if (left > 1 && ((p[1] >= 'a' && p[1] <= 'z') || (p[1] >= 'A' && p[1] <= 'Z')) && ++nodes > bounds.maxNodes)
            return QStringLiteral("the property list expands to too many values");
        const bool close = left > 1 && p[1] == '/';
        const char* name = p + (close ? 2 : 1);
        const std::size_t nameLeft = std::size_t(end - name);
        std::size_t len = 0;
        if (nameLeft >= 5 && std::equal(name, name + 5, "array"))
            len = 5;
        else if (nameLeft >= 4 && std::equal(name, name + 4, "dict"))
            len = 4;
        // Also makes sure that name[len] below is still inside the bytes.
        if (!len || std::size_t(end - name) <= len)
            continue;
        const char after = name[len];
        if (after == '/' || (after != '>' && after != ' ' && after != '\t' && after != '\n' && after != '\r'))
            continue; // <array/> or another tag name
        const char* gt = static_cast<const char*>(memchr(name + len, '>', std::size_t(end - name - len)));
        // Looks at the byte before the closing bracket, so an empty element with spaces or
        // attributes adds no level.
        if (gt && gt[-1] == '/')
            continue; // <dict  />
        if (close) {
            // A closing tag without an opening one must not wrap the unsigned depth.
            if (depth)
                --depth;
        } else if (++depth > bounds.maxDepth) {
            return QStringLiteral("the property list is nested too deeply");
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> checkPropertyListBytes(const QByteArray& bytes, const PropertyListBounds& bounds)
{
    if (bytes.startsWith("bplist")) {
        // Other versions are refused here, so that they do not fall through to the XML scan.
        if (!bytes.startsWith("bplist00"))
            return QStringLiteral("the binary property list has an unknown version");
        return BinaryList(bytes, bounds).check();
    }
    // Anything without the binary prefix comes here, even empty input, which gives nullopt;
    // whether it is well-formed is left to the parser.
    return checkXml(bytes, bounds);
}

} // namespace fnd
