/*
 * Checks the text forms of points, sizes and rectangles, the rectangle arithmetic and the
 * conversion to Qt's types. The text tests go both ways: what is written must read back as the
 * same float, looser spacing and number styles are accepted, and anything incomplete or left over
 * is refused. The helper tests fix the edge rules, above all that maximum edges lie outside and
 * that empty rectangles do not take part.
 */
#include "Geometry.h"
#include "GeometryQt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace fnd;

TEST(Geometry, FloatTextIsShortestAndReadsBack)
{
    struct Row {
        float value;
        const char* text;
    };
    // The text is the shortest that still gives the same float, so 7.2f is "7.2" and not a longer
    // expansion. Negative zero is written as "0"; it still passes the read-back because 0 and -0
    // compare equal.
    const Row rows[] = {
        {7.2f, "7.2"}, {0.1f, "0.1"}, {100.f, "100"}, {-0.5f, "-0.5"}, {0.f, "0"}, {-0.f, "0"},
        {50.5f, "50.5"}, {1e20f, "1e+20"}, {3.4028235e38f, "3.4028235e+38"}, {1.0e-45f, "1e-45"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(floatToString(r.value), r.text);
        EXPECT_EQ(parseFloat(r.text), r.value);
    }
    // Every float written must read back bit-exact.
    for (float f : {72.f / 25.4f, 1.f / 3.f, 123456.789f, std::nextafter(1.f, 2.f), std::numeric_limits<float>::min()})
        EXPECT_EQ(parseFloat(floatToString(f)), f) << floatToString(f);
}

TEST(Geometry, TextFormsRoundTrip)
{
    EXPECT_EQ(toString(Point{1.5f, -2}), "{1.5, -2}");
    EXPECT_EQ(toString(Size{7.2f, 100}), "{7.2, 100}");
    EXPECT_EQ(toString(makeRect(0, 0, 100, 50.5f)), "{{0, 0}, {100, 50.5}}");
    // 0.1, 0.001 and 3.3 have no exact binary form, so the exact comparisons below would expose
    // digits lost in the text.
    const Rect r = makeRect(0.1f, 1e-3f, 288.f / 72.f * 25.4f, 3.3f);
    EXPECT_EQ(rectFromString(toString(r)), r);
    EXPECT_EQ(sizeFromString(toString(r.size)), r.size);
    EXPECT_EQ(pointFromString(toString(r.origin)), r.origin);
}

TEST(Geometry, ParsersAcceptPlatformForms)
{
    EXPECT_EQ(rectFromString("{{0, 0}, {100, 50.5}}"), makeRect(0, 0, 100, 50.5f));
    EXPECT_EQ(rectFromString("{{0,0},{100,50.5}}"), makeRect(0, 0, 100, 50.5f));
    // Spaces may stand around every part, and a plus sign or an exponent is allowed: 1e1 reads as
    // 10.
    EXPECT_EQ(rectFromString("  { {1e1 , +2}, {3.25,4} } "), makeRect(10, 2, 3.25f, 4));
    EXPECT_EQ(sizeFromString("{288, 79.2}"), makeSize(288, 79.2f));
    EXPECT_EQ(pointFromString("{-3,.5}"), makePoint(-3, 0.5f));
}

TEST(Geometry, ParsersRejectJunk)
{
    // 1e99 is a valid number but beyond the float range, so it is refused and not turned into
    // infinity. The last entry is a well-formed rectangle, which is neither a point nor a size.
    for (const char* bad : {"", "{", "{}", "{1}", "{1, 2", "1, 2", "{1, 2} x", "{a, 2}", "{1,, 2}", "{1 2}",
                            "{1e99, 2}", "{nan, 1}", "{inf, 1}", "{{1, 2}, {3, 4}}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(pointFromString(bad));
        EXPECT_FALSE(sizeFromString(bad));
    }
    for (const char* bad : {"{1, 2}", "{{1, 2}, {3, 4}", "{{1, 2} {3, 4}}", "{{1, 2}, {3, 4}}}", "{{1, 2}, {3}}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(rectFromString(bad));
    }
    EXPECT_FALSE(parseFloat("1.0x"));
    EXPECT_FALSE(parseFloat(""));
}

TEST(Geometry, RectHelpers)
{
    // Covers 10 to 40 across and 20 to 60 down, which the results below are worked out from.
    const Rect a = makeRect(10, 20, 30, 40);
    EXPECT_EQ(minX(a), 10);
    EXPECT_EQ(maxX(a), 40);
    EXPECT_EQ(midX(a), 25);
    EXPECT_EQ(minY(a), 20);
    EXPECT_EQ(maxY(a), 60);
    EXPECT_EQ(midY(a), 40);

    EXPECT_TRUE(containsPoint(a, {10, 20}));
    EXPECT_FALSE(containsPoint(a, {40, 30})); // max edge is outside
    // A rectangle without width contains no point, not even its own origin.
    EXPECT_FALSE(containsPoint(makeRect(0, 0, 0, 5), {0, 0}));
    EXPECT_TRUE(containsRect(a, makeRect(10, 20, 30, 40)));
    EXPECT_FALSE(containsRect(a, makeRect(9, 20, 30, 40)));

    const Rect b = makeRect(30, 50, 20, 20);
    // With b covering 30 to 50 and 50 to 70, the union runs from (10, 20) to (50, 70), so 40 by
    // 50. The overlap below runs from (30, 50) to (40, 60), so 10 by 10.
    EXPECT_EQ(unionRect(a, b), makeRect(10, 20, 40, 50));
    EXPECT_EQ(unionRect(a, Rect{}), a); // empty rects do not pull the union to the origin
    EXPECT_EQ(intersectionRect(a, b), makeRect(30, 50, 10, 10));
    EXPECT_TRUE(intersects(a, b));
    // Touching edges do not intersect.
    EXPECT_FALSE(intersects(a, makeRect(40, 20, 5, 5)));
    // No overlap gives the zero rectangle, not one of zero width placed at the shared edge.
    EXPECT_EQ(intersectionRect(a, makeRect(40, 20, 5, 5)), Rect{});

    EXPECT_EQ(offsetRect(a, 1, -1), makeRect(11, 19, 30, 40));
    // The inset is taken from both sides: 30 - 2 * 5 = 20 and 40 - 2 * 10 = 20. With 20 the width
    // would be -10, which counts as empty.
    EXPECT_EQ(insetRect(a, 5, 10), makeRect(15, 30, 20, 20));
    EXPECT_TRUE(isEmpty(insetRect(a, 20, 0)));
    // Edges move outward to whole numbers: 0.5 to 2.5 becomes 0 to 3, and 1.2 to 4.1 becomes 1 to
    // 5, hence 3 by 4.
    EXPECT_EQ(integralRect(makeRect(0.5f, 1.2f, 2.0f, 2.9f)), makeRect(0, 1, 3, 4));
    EXPECT_EQ(integralRect(makeRect(1, 1, 0, 3)), Rect{});
    EXPECT_TRUE(isEmpty(makeRect(0, 0, -1, 5)));
}

TEST(Geometry, QtConversionsKeepFloats)
{
    const Rect r = makeRect(0.1f, 7.2f, 50.5f, 1.f / 3.f);
    // QRectF keeps an origin and a size in qreal, normally a double, which holds every float
    // exactly, so an exact comparison is right.
    EXPECT_EQ(fromQRectF(toQRectF(r)), r);
}
