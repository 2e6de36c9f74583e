/*
 * Computes unions, intersections, insets and whole-number rounding of rectangles in 32-bit floats,
 * and turns points, sizes and rectangles into brace text and back. The edge-based operations
 * compare min and max edges and then rebuild origin and size from them. Reading moves one Cursor
 * over the text: each parser takes its parts in order and then demands the end of the text, so a
 * partial match gives no value.
 */
#include "Geometry.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace fnd {

// Empty inputs are dropped before the edges are compared, so an empty rect at (100, 100) does not
// stretch the result. Two empty rects give the zero rect, not either input.
Rect unionRect(const Rect& a, const Rect& b)
{
    if (isEmpty(a))
        return isEmpty(b) ? Rect{} : b;
    if (isEmpty(b))
        return a;
    const float x0 = std::fmin(minX(a), minX(b));
    const float y0 = std::fmin(minY(a), minY(b));
    const float x1 = std::fmax(maxX(a), maxX(b));
    const float y1 = std::fmax(maxY(a), maxY(b));
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

Rect intersectionRect(const Rect& a, const Rect& b)
{
    if (isEmpty(a) || isEmpty(b))
        return {};
    const float x0 = std::fmax(minX(a), minX(b));
    const float y0 = std::fmax(minY(a), minY(b));
    const float x1 = std::fmin(maxX(a), maxX(b));
    const float y1 = std::fmin(maxY(a), maxY(b));
    // The negated comparisons also turn away NaN edges. Rects that only touch, such as x 0..10 and
    // 10..20, give x0 = x1 = 10 and so do not meet.
    if (!(x1 > x0) || !(y1 > y0))
        return {};
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

bool intersects(const Rect& a, const Rect& b)
{
    return !isEmpty(intersectionRect(a, b));
}

Rect offsetRect(const Rect& r, float dx, float dy)
{
    return {{r.origin.x + dx, r.origin.y + dy}, r.size};
}

Point offsetPoint(Point p, float dx, float dy)
{
    return {p.x + dx, p.y + dy};
}

// Negative amounts grow the rect. The size is not clamped: a width of 10 inset by 6 becomes -2,
// which isEmpty reports as empty.
Rect insetRect(const Rect& r, float dx, float dy)
{
    return {{r.origin.x + dx, r.origin.y + dy}, {r.size.width - 2 * dx, r.size.height - 2 * dy}};
}

Rect integralRect(const Rect& r)
{
    if (isEmpty(r))
        return {};
    // Edges are rounded outward, not the size: x 0.5 with width 1 has edges 0.5 and 1.5, which
    // become 0 and 2, so the width is 2.
    const float x0 = std::floor(minX(r));
    const float y0 = std::floor(minY(r));
    const float x1 = std::ceil(maxX(r));
    const float y1 = std::ceil(maxY(r));
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

std::string floatToString(float v)
{
    if (v == 0)
        return "0"; // -0 too: the platform writes it as "0"
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

std::string toString(Point p)
{
    return "{" + floatToString(p.x) + ", " + floatToString(p.y) + "}";
}

std::string toString(Size s)
{
    return "{" + floatToString(s.width) + ", " + floatToString(s.height) + "}";
}

std::string toString(const Rect& r)
{
    return "{" + toString(r.origin) + ", " + toString(r.size) + "}";
}

namespace {

struct Cursor {
    std::string_view s;
    size_t i = 0;

    void skipSpace()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            ++i;
    }
    bool take(char c)
    {
        skipSpace();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    std::optional<float> number()
    {
        skipSpace();
        size_t j = i;
        if (j < s.size() && s[j] == '+') // from_chars refuses a leading plus
            ++j;
        float v = 0;
        const auto res = std::from_chars(s.data() + j, s.data() + s.size(), v, std::chars_format::general);
        // from_chars also reads "inf" and "nan", so the finite check is what refuses them. On
        // failure i stays before the number.
        if (res.ec != std::errc() || res.ptr == s.data() + j || !std::isfinite(v))
            return std::nullopt;
        i = size_t(res.ptr - s.data());
        return v;
    }
    bool atEnd()
    {
        skipSpace();
        return i == s.size();
    }
};

std::optional<std::pair<float, float>> pair(Cursor& c)
{
    if (!c.take('{'))
        return std::nullopt;
    const auto a = c.number();
    if (!a || !c.take(','))
        return std::nullopt;
    const auto b = c.number();
    if (!b || !c.take('}'))
        return std::nullopt;
    return std::pair{*a, *b};
}

} // namespace

std::optional<float> parseFloat(std::string_view text)
{
    Cursor c{text};
    const auto v = c.number();
    if (!v || !c.atEnd())
        return std::nullopt;
    return v;
}

std::optional<Point> pointFromString(std::string_view text)
{
    Cursor c{text};
    const auto p = pair(c);
    if (!p || !c.atEnd())
        return std::nullopt;
    return Point{p->first, p->second};
}

std::optional<Size> sizeFromString(std::string_view text)
{
    // Both text forms are a braced pair, so the point parser serves sizes too.
    const auto p = pointFromString(text);
    if (!p)
        return std::nullopt;
    return Size{p->x, p->y};
}

std::optional<Rect> rectFromString(std::string_view text)
{
    Cursor c{text};
    if (!c.take('{'))
        return std::nullopt;
    const auto o = pair(c);
    if (!o || !c.take(','))
        return std::nullopt;
    const auto s = pair(c);
    if (!s || !c.take('}') || !c.atEnd())
        return std::nullopt;
    return Rect{{o->first, o->second}, {s->first, s->second}};
}

} // namespace fnd
