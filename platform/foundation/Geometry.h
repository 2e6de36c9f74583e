// Float geometry: points, sizes and rectangles in 32-bit floats, compared
// exactly, with the "{x, y}" / "{w, h}" / "{{x, y}, {w, h}}" text forms that
// archives and user defaults store.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fnd {

struct Point {
    float x = 0;
    float y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    float width = 0;
    float height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;
    friend bool operator==(const Rect&, const Rect&) = default;
};

constexpr Point makePoint(float x, float y) { return {x, y}; }
constexpr Size makeSize(float w, float h) { return {w, h}; }
constexpr Rect makeRect(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

// The platform's rect rules: min edge is the origin, max edge origin + size,
// computed in float.
constexpr float minX(const Rect& r) { return r.origin.x; }
constexpr float minY(const Rect& r) { return r.origin.y; }
constexpr float maxX(const Rect& r) { return r.origin.x + r.size.width; }
constexpr float maxY(const Rect& r) { return r.origin.y + r.size.height; }
constexpr float midX(const Rect& r) { return r.origin.x + r.size.width * 0.5f; }
constexpr float midY(const Rect& r) { return r.origin.y + r.size.height * 0.5f; }

// Empty: no area (zero or negative width or height).
constexpr bool isEmpty(const Rect& r) { return !(r.size.width > 0 && r.size.height > 0); }

// Half-open: points on the max edges are outside.
constexpr bool containsPoint(const Rect& r, Point p)
{
    return !isEmpty(r) && p.x >= minX(r) && p.x < maxX(r) && p.y >= minY(r) && p.y < maxY(r);
}
constexpr bool containsRect(const Rect& outer, const Rect& inner)
{
    return !isEmpty(outer) && !isEmpty(inner) && minX(inner) >= minX(outer) && maxX(inner) <= maxX(outer)
        && minY(inner) >= minY(outer) && maxY(inner) <= maxY(outer);
}

Rect unionRect(const Rect& a, const Rect& b);        // an empty side is ignored
Rect intersectionRect(const Rect& a, const Rect& b); // zero rect when they do not meet
bool intersects(const Rect& a, const Rect& b);
Rect offsetRect(const Rect& r, float dx, float dy);
Rect insetRect(const Rect& r, float dx, float dy);   // origin moves in, size shrinks by twice
Rect integralRect(const Rect& r);                    // smallest whole-number rect holding r
Point offsetPoint(Point p, float dx, float dy);

// Text forms with the shortest digits that read back to the same float.
std::string floatToString(float v);
std::string toString(Point p);
std::string toString(Size s);
std::string toString(const Rect& r);

// Accept what the platform writes: "{x, y}", spaces optional, any float text
// ("1e3", "-0.5", "7"). Anything else (junk, missing braces, trailing text,
// out-of-range numbers) gives nullopt.
std::optional<float> parseFloat(std::string_view text);
std::optional<Point> pointFromString(std::string_view text);
std::optional<Size> sizeFromString(std::string_view text);
std::optional<Rect> rectFromString(std::string_view text);

} // namespace fnd
