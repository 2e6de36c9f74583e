/*
 * Checks a rectangular label frame at four depths: the geometry and pen helpers, pixels drawn at
 * printer resolutions, the item's settings with their defaults and undo, and saved files down to a
 * render by a separate process. Edge flags run left, top, right, bottom as indices 0 to 3. Setters
 * also write the user defaults that later frames start from, so where a test creates several items
 * the order of calls matters. The undo tests insert the item, call nextPass() to end that step and
 * clear the undo stack before changing anything. settingsOf() reduces an item to one comparable
 * value, which the undo, archive and document tests use to check whole states.
 */
#include "DocumentTestSupport.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "TRDocument.h"
#include "TRFrameItem.h"
#include "TRItemClasses.h"
#include "UserDefaults.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>

namespace {

using FrameItemTest = DocumentTest;

// A stroke is centred on its path, so the path is inset by half the line width: width 2 gives (1,
// 1, 98, 48), whose ink covers 0 to 2. The second line of a double frame lies two widths further
// in, at 1 + 2 * 2 = 5, which leaves a gap of one width between the inked bands 0 to 2 and 4 to 6.
TEST_F(FrameItemTest, RectsPutTheLinesInsideTheBounds)
{
    const fnd::Rect bounds = fnd::makeRect(0, 0, 100, 50);
    EXPECT_EQ(TRFrameRects(bounds, TRFrameTypeSingle, 2), (std::vector<fnd::Rect>{ fnd::makeRect(1, 1, 98, 48) }));
    const std::vector<fnd::Rect> both = { fnd::makeRect(1, 1, 98, 48), fnd::makeRect(5, 5, 90, 40) };
    EXPECT_EQ(TRFrameRects(bounds, TRFrameTypeDouble, 2), both);
    EXPECT_EQ(TRFrameRects(bounds, 7, 2), both); // any type but 0 is double
}

// Pattern lengths are in points and depend on the width only through a threshold at 1.5: below it
// the gap is 2 for dots and 3 for dashes, from 1.5 on it is 4 and 5. The 1.49 and 1.5 rows pin
// both sides of that step. The unnamed styles 0 and 4 give an empty pattern, just as solid does.
TEST_F(FrameItemTest, DashPatternByStyleAndWidth)
{
    struct Case {
        int style;
        float width;
        std::vector<float> pattern;
    };
    const Case cases[] = {
        { TRFrameStyleDotted, 1.0f, { 1, 2 } }, { TRFrameStyleDotted, 1.5f, { 1, 4 } },
        { TRFrameStyleDashed, 1.49f, { 8, 3 } }, { TRFrameStyleDashed, 1.5f, { 8, 5 } },
        { TRFrameStyleSolid, 1.0f, {} },          { 0, 1.0f, {} },
        { 4, 3.0f, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", width " << c.width);
        EXPECT_EQ(TRFrameDashPattern(c.style, c.width), c.pattern);
        // The pen comes from the same style and width as the pattern, so the two helpers are
        // checked against each other as well as against the table.
        const QPen pen = TRFramePen(c.style, c.width);
        EXPECT_EQ(pen.capStyle(), Qt::SquareCap);
        EXPECT_EQ(pen.joinStyle(), Qt::MiterJoin);
        EXPECT_EQ(pen.color(), QColor(Qt::black));
        if (c.pattern.empty()) {
            EXPECT_EQ(pen.style(), Qt::SolidLine);
        } else {
            // Qt's dash lengths are in line widths.
            ASSERT_EQ(pen.dashPattern().size(), 2);
            // Multiplying by the width turns Qt's units back into points: 8 points at width 1.49
            // are held as about 5.369 and come back as 8. The division does not come out exact,
            // hence the tolerance.
            EXPECT_NEAR(pen.dashPattern()[0] * c.width, c.pattern[0], 1e-5);
            EXPECT_NEAR(pen.dashPattern()[1] * c.width, c.pattern[1], 1e-5);
        }
    }
}

// The path starts at the bottom left and goes round by way of the left, top, right and bottom
// edges. A hidden edge still moves the current point to its far corner; if it were skipped
// instead, the next visible edge would start from the wrong corner.
TEST_F(FrameItemTest, HiddenEdgesOnlyMove)
{
    const QPainterPath path = TRFramePath(fnd::makeRect(10, 20, 30, 40), { false, true, false, true });
    // Lines only along the top and the bottom.
    struct Step {
        QPainterPath::ElementType type;
        qreal x, y;
    };
    // The rectangle spans x 10 to 40 and y 20 to 60. With left and right hidden, the walk is:
    // start at (10, 60), move up to (10, 20), draw the top to (40, 20), move down to (40, 60),
    // draw the bottom back to (10, 60).
    const Step steps[] = {
        { QPainterPath::MoveToElement, 10, 60 }, { QPainterPath::MoveToElement, 10, 20 },
        { QPainterPath::LineToElement, 40, 20 }, { QPainterPath::MoveToElement, 40, 60 },
        { QPainterPath::LineToElement, 10, 60 },
    };
    // Qt folds consecutive moves into one.
    std::vector<Step> actual;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        actual.push_back({ e.type, e.x, e.y });
    }
    // This has to stop the test on a mismatch, because the loop below indexes the five expected
    // steps by i + 1 and would run past their end if the path had more elements.
    ASSERT_EQ(actual.size(), 4u);
    for (size_t i = 0; i < actual.size(); ++i) {
        // The starting move is replaced by the hidden left edge's move, so the actual elements
        // line up with the expected steps from the second one on.
        const Step& want = steps[i + 1];
        EXPECT_EQ(actual[i].type, want.type) << i;
        EXPECT_EQ(actual[i].x, want.x) << i;
        EXPECT_EQ(actual[i].y, want.y) << i;
    }
}

} // namespace

namespace {

// A frame drawn as it prints: 2 x 1 inch of label at the printer's
// resolution, without anti-aliasing, one dot per device pixel.
struct Rendered {
    QImage image;
    double scale;

    // Takes label points and truncates to the dot that contains them: at 203 dpi the scale is
    // about 2.82, so x = 10 reads dot 28. Grey below 128 counts as black.
    bool black(double xPoints, double yPoints) const
    {
        return qGray(image.pixel(int(xPoints * scale), int(yPoints * scale))) < 128;
    }

    // Black runs along a horizontal line at y, between x0 and x1 (points).
    int runsAlong(double yPoints, double x0, double x1) const
    {
        int runs = 0;
        bool previous = false;
        const int y = int(yPoints * scale);
        for (int x = int(x0 * scale); x < int(x1 * scale); ++x) {
            const bool dot = qGray(image.pixel(x, y)) < 128;
            // Adds one at each change from white to black. Because previous starts out false, a
            // run that is already black at x0 is counted too.
            runs += dot && !previous;
            previous = dot;
        }
        return runs;
    }
};

// The canvas is 144 x 72 points and the item covers x 9 to 135 and y 9 to 63, which leaves a
// 9-point margin where ink outside the bounds would show up. The painter is scaled so that the
// item draws in points, and the view is given the same scale.
Rendered render(int dpi, int type, int style, float width, const TRFrameEdges& edges)
{
    Rendered r{ QImage(2 * dpi, dpi, QImage::Format_RGB32), dpi / 72.0 };
    r.image.fill(Qt::white);
    QPainter painter(&r.image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.scale(r.scale, r.scale);
    TestView view(float(r.scale), &painter);

    // Type, style, width and all four edges are set explicitly. A new item reads them from the
    // defaults, which the setters rewrite, so a second call within one test would otherwise start
    // from whatever the first call left behind.
    TRFrameItem item(fnd::makeRect(9, 9, 126, 54));
    item.setFrameType(type);
    item.setFrameStyle(style);
    item.setFrameLineWidth(width);
    for (int edge = 0; edge < 4; ++edge)
        item.setFrameVisible(edges[size_t(edge)], edge);
    item.drawInView(view, false);
    return r;
}

// The parameter is the resolution in dots per inch. Expected positions are written in points, so
// the same numbers serve for both printers.
class FrameRendering : public DocumentTest, public ::testing::WithParamInterface<int> {};

TEST_P(FrameRendering, EdgesLieInsideTheBounds)
{
    const Rendered r = render(GetParam(), TRFrameTypeSingle, TRFrameStyleSolid, 2, { true, true, true, true });
    // The 2-point line covers 9..11 on the left and top, 133..135 on the right, 61..63 at the bottom.
    EXPECT_TRUE(r.black(10, 36));
    // The probes for top, right and bottom lie on the centre line of each stroke, one point from
    // either side, so rounding to dots cannot push them off the ink.
    EXPECT_TRUE(r.black(72, 10));
    EXPECT_TRUE(r.black(134, 36));
    EXPECT_TRUE(r.black(72, 62));
    // Corners close (square caps, miter joins).
    EXPECT_TRUE(r.black(9.2, 9.2));
    EXPECT_TRUE(r.black(134.8, 62.8));
    // These points lie half a point beyond the strokes, on the outer and on the inner side. At 203
    // dpi that is about 1.4 dots, enough to catch a stroke that is too wide or shifted without
    // failing on ordinary rounding.
    for (auto [x, y] : { std::pair{ 8.5, 36.0 }, { 11.5, 36.0 }, { 72.0, 8.5 }, { 72.0, 11.5 }, { 135.5, 36.0 },
                         { 72.0, 63.5 } })
        EXPECT_FALSE(r.black(x, y)) << x << ", " << y;
}

TEST_P(FrameRendering, DoubleFrameLeavesAGapOfOneLineWidth)
{
    const Rendered r = render(GetParam(), TRFrameTypeDouble, TRFrameStyleSolid, 2, { true, true, true, true });
    EXPECT_TRUE(r.black(72, 10));  // outer line 9..11
    EXPECT_FALSE(r.black(72, 12)); // gap 11..13
    EXPECT_TRUE(r.black(72, 14));  // inner line 13..15
    EXPECT_FALSE(r.black(72, 16));
    // The inner rectangle's lines lie four points further in than the outer ones: 13 to 15 on the
    // left, 129 to 131 on the right and 57 to 59 at the bottom. The probes at 14, 130 and 58 are
    // their centres.
    EXPECT_TRUE(r.black(14, 36));
    EXPECT_TRUE(r.black(130, 36));
    EXPECT_TRUE(r.black(72, 58));
}

TEST_P(FrameRendering, HiddenEdgesAreAbsent)
{
    const Rendered r = render(GetParam(), TRFrameTypeDouble, TRFrameStyleSolid, 2, { false, true, false, true });
    EXPECT_TRUE(r.black(72, 10));
    EXPECT_TRUE(r.black(72, 62));
    // The four x values are the centres of the outer and inner lines on both sides. Running y from
    // 17 to 55 keeps clear of the inner top line, which ends at 15, and of the inner bottom line,
    // which starts at 57, so black found here could only come from a vertical edge.
    for (double x : { 10.0, 14.0, 130.0, 134.0 })
        for (double y = 17; y < 56; y += 1)
            ASSERT_FALSE(r.black(x, y)) << x << ", " << y;
}

TEST_P(FrameRendering, DashesAndDotsAlongAnEdge)
{
    // Only the top edge: a line of 125 points from 9.5 to 134.5, with the
    // pattern restarting at the edge's start.
    const TRFrameEdges top = { false, true, false, false };
    struct Case {
        int style;
        float width;
        int runs;
    };
    // Each count is the number of pattern starts that fit on the path: 125 / 11 gives 11 whole
    // periods and a partial one, so 12 dashes. At width 2 the path runs from 10 to 134, which is
    // 124 points, and the last starts at 117 and 120 still fall on it. A dash cut short at the end
    // counts as a run.
    const Case cases[] = {
        { TRFrameStyleDashed, 1.0f, 12 }, // 8 on, 3 off: starts 0, 11, ..., 121
        { TRFrameStyleDashed, 2.0f, 10 }, // 8 on, 5 off: starts 0, 13, ..., 117
        { TRFrameStyleDotted, 1.0f, 42 }, // 1 on, 2 off: starts 0, 3, ..., 123
        { TRFrameStyleDotted, 2.0f, 25 }, // 1 on, 4 off: starts 0, 5, ..., 120
        { TRFrameStyleSolid, 1.0f, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", width " << c.width);
        const Rendered r = render(GetParam(), TRFrameTypeSingle, c.style, c.width, top);
        // The scan follows the centre of the top line, half a width below the bounds. It goes from
        // 5 to 140, beyond both ends of the item, so the first and last runs are counted whole.
        EXPECT_EQ(r.runsAlong(9 + c.width / 2, 5, 140), c.runs);
        // The same offset applied to x is the centre of the hidden left edge, which has to stay
        // white.
        EXPECT_FALSE(r.black(9 + c.width / 2, 36));
    }
}

// Neither resolution is a multiple of 72, so a point is about 2.82 or 4.17 dots and the edges fall
// between dots in both runs.
INSTANTIATE_TEST_SUITE_P(PrinterResolutions, FrameRendering, ::testing::Values(203, 300));

} // namespace

namespace {

// A subclass that reads the defaults of a class of its own, as the image
// item does, and can be decoded.
class OtherFrameItem : public TRFrameItem {
public:
    // The name is handed to the base constructor as an argument, because a virtual className()
    // call made there would not reach the override below. Both have to give the same string for
    // the defaults and the class to agree.
    OtherFrameItem() : TRFrameItem(fnd::makeRect(0, 0, 50, 50), QStringLiteral("TROtherItem")) {}
    QString className() const override { return QStringLiteral("TROtherItem"); }
};

// The defaulted comparison is exact for the width as well, so a value that came back from
// defaults, undo or an archive slightly rounded would fail.
struct FrameSettings {
    int type, style;
    float width;
    TRFrameEdges edges;
    friend bool operator==(const FrameSettings&, const FrameSettings&) = default;
};

FrameSettings settingsOf(const TRFrameItem& item)
{
    return { item.frameType(), item.frameStyle(), item.frameLineWidth(),
             { item.frameVisibleForEdge(0), item.frameVisibleForEdge(1), item.frameVisibleForEdge(2),
               item.frameVisibleForEdge(3) } };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FrameSettings. Edges print as four digits: 1101 means that only the right edge is hidden.
void PrintTo(const FrameSettings& s, std::ostream* os)
{
    *os << "type " << s.type << ", style " << s.style << ", width " << s.width << ", edges " << s.edges[0]
        << s.edges[1] << s.edges[2] << s.edges[3];
}

TEST_F(FrameItemTest, NewItemsStartFromTheFrameDefaults)
{
    TRFrameItem fresh;
    EXPECT_EQ(settingsOf(fresh), (FrameSettings{ 0, 1, 0.9f, { true, true, true, true } }));
    EXPECT_EQ(fresh.bounds(), fnd::makeRect(10, 10, 100, 100));
    // Index 4 is one past the last edge and reads as hidden.
    EXPECT_FALSE(fresh.frameVisibleForEdge(4));
    EXPECT_TRUE(fresh.needsButton(0));
    EXPECT_FALSE(fresh.needsButton(1));
    EXPECT_EQ(fresh.keyForItem("DefaultWidth"), "TRFrameItemDefaultWidth");

    // Setters write the frame defaults, whatever the item's class; a
    // subclass reads the defaults of its own class.
    fnd::UserDefaults::standard().registerDefaults({ { "TROtherItemDefaultType", 1 },
                                                     { "TROtherItemDefaultStyle", 3 },
                                                     { "TROtherItemDefaultWidth", "2.5" },
                                                     { "TROtherItemDefaultTopVisible", "YES" } });
    // Left, right and bottom have no registered value for this class and therefore read as hidden.
    // The frame item's own defaults, where all four are shown, do not fill in for them. Width and
    // visibility are given as strings and still come back as a number and a flag.
    OtherFrameItem other;
    EXPECT_EQ(settingsOf(other), (FrameSettings{ 1, 3, 2.5f, { false, true, false, false } }));
    other.setFrameStyle(TRFrameStyleDotted);
    other.setFrameLineWidth(1.25f);
    // The right edge is already hidden on this item, and an unchanged edge is ignored. Showing it
    // first makes the second call a real change, which leaves false in the frame defaults.
    other.setFrameVisible(true, TRFrameEdgeRight);
    other.setFrameVisible(false, TRFrameEdgeRight);
    EXPECT_EQ(settingsOf(TRFrameItem()), (FrameSettings{ 0, 2, 1.25f, { true, true, false, true } }));
    // The subclass's own defaults are untouched by the setter calls on its instance: a new one
    // still has style 3 and width 2.5.
    EXPECT_EQ(settingsOf(OtherFrameItem()), (FrameSettings{ 1, 3, 2.5f, { false, true, false, false } }));
}

TEST_F(FrameItemTest, EveryChangeAndEveryUndoRedrawsTheItem)
{
    TRDocument doc(fnd::makeSize(2, 4), fnd::makeSize(0, 0), 0);
    auto controller = std::make_shared<RecordingWindowController>();
    doc.addWindowController(controller);
    auto item = std::make_shared<TRFrameItem>();
    doc.insertLabelItem(item, 0);
    // Ends the undo step of the insertion, so that the following call can discard it and only the
    // changes under test remain.
    nextPass();
    doc.undoManager().removeAllActions();

    struct Change {
        const char* what;
        std::function<void()> change;
    };
    // The last row repeats the width the item already has. Width changes are not compared with the
    // old value, so this one redraws and records undo like any other; edges behave differently, as
    // checked further down.
    const Change changes[] = {
        { "type", [&] { item->setFrameType(TRFrameTypeDouble); } },
        { "style", [&] { item->setFrameStyle(TRFrameStyleDashed); } },
        { "width", [&] { item->setFrameLineWidth(3); } },
        { "edge", [&] { item->setFrameVisible(false, TRFrameEdgeBottom); } },
        { "unchanged width", [&] { item->setFrameLineWidth(3); } },
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        controller->invalidated.clear();
        c.change();
        // Comparing with a list of one entry also catches a setter that redraws twice.
        EXPECT_EQ(controller->invalidated, std::vector<TRLabelItem*>{ item.get() });
        nextPass();
        EXPECT_TRUE(doc.undoManager().canUndo());
    }
    // An unchanged edge, an edge out of range and a whole-frame call on
    // edges already shown add nothing.
    controller->invalidated.clear();
    doc.undoManager().removeAllActions();
    // The top edge is already shown, and 4 and -1 lie just outside the valid indices on either
    // side. None of the calls may record undo or redraw.
    item->setFrameVisible(true, TRFrameEdgeTop);
    item->setFrameVisible(false, 4);
    item->setFrameVisible(false, -1);
    EXPECT_FALSE(doc.undoManager().canUndo());
    EXPECT_TRUE(controller->invalidated.empty());

    // Undo the five steps above one by one, redrawing each time.
    const FrameSettings changed = settingsOf(*item);
    EXPECT_EQ(changed, (FrameSettings{ 1, 3, 3.0f, { true, true, true, false } }));
    item->setFrameVisible(false); // one step for the three edges still shown
    nextPass();
    // Clearing after the change leaves only the redraws caused by undo in the list.
    controller->invalidated.clear();
    doc.undoManager().undo();
    // Undo restores the edges to what they were, not to visible: the bottom edge was hidden before
    // the call and stays hidden. Only three edges changed, so there are three redraws.
    EXPECT_EQ(settingsOf(*item), changed);
    EXPECT_EQ(controller->invalidated.size(), 3u);
    doc.undoManager().redo();
    EXPECT_EQ(settingsOf(*item), (FrameSettings{ 1, 3, 3.0f, { false, false, false, false } }));
}

TEST_F(FrameItemTest, UndoWalksBackThroughEachSetting)
{
    TRDocument doc(fnd::makeSize(2, 4), fnd::makeSize(0, 0), 0);
    auto item = std::make_shared<TRFrameItem>();
    doc.insertLabelItem(item, 0);
    nextPass();
    // Without this the insertion would remain on the stack, and the final check that nothing is
    // left to undo would fail.
    doc.undoManager().removeAllActions();
    item->setFrameType(TRFrameTypeDouble);
    nextPass();
    item->setFrameStyle(TRFrameStyleDotted);
    nextPass();
    item->setFrameLineWidth(2);
    nextPass();
    item->setFrameLineWidth(2); // the same value: a step of its own
    nextPass();
    item->setFrameVisible(false, TRFrameEdgeLeft);
    nextPass();

    // States after each undo, newest change first: the left edge returns, then the repeated width
    // goes, which changes nothing visible, then width 2 becomes 0.9, dotted style 2 becomes 1 and
    // double type 1 becomes 0. The first two rows are equal for that reason.
    const FrameSettings steps[] = {
        { 1, 2, 2.0f, { true, true, true, true } }, { 1, 2, 2.0f, { true, true, true, true } },
        { 1, 2, 0.9f, { true, true, true, true } }, { 1, 1, 0.9f, { true, true, true, true } },
        { 0, 1, 0.9f, { true, true, true, true } },
    };
    for (const FrameSettings& expected : steps) {
        ASSERT_TRUE(doc.undoManager().canUndo());
        doc.undoManager().undo();
        EXPECT_EQ(settingsOf(*item), expected);
    }
    EXPECT_FALSE(doc.undoManager().canUndo());
}

QByteArray archiveOf(const std::shared_ptr<TRFrameItem>& item)
{
    fnd::KeyedArchiver archiver;
    archiver.encodeObject(item, "item");
    return archiver.encodedData();
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. Callers therefore
// check the pointer themselves before using it. The key has to match the one in archiveOf().
std::shared_ptr<TRFrameItem> decode(const QByteArray& bytes)
{
    fnd::KeyedUnarchiver coder(bytes);
    auto item = coder.decodeObjectOfClass<TRFrameItem>("item");
    EXPECT_FALSE(coder.failed()) << coder.errorMessage().toStdString();
    return item;
}

TEST_F(FrameItemTest, ArchiveKeysRoundTripAndDecodingRewritesTheDefaults)
{
    TRRegisterItemArchiveClasses();
    auto source = std::make_shared<TRFrameItem>(fnd::makeRect(3, 4, 50, 60));
    source->setFrameType(TRFrameTypeDouble);
    source->setFrameStyle(TRFrameStyleDashed);
    source->setFrameLineWidth(0.3f);
    source->setFrameVisible(false, TRFrameEdgeTop);
    const QByteArray bytes = archiveOf(source);
    ASSERT_FALSE(bytes.isEmpty());

    // The setters above have already written their values to the defaults. Switching to a new
    // settings file discards those, so whatever new frames pick up below was put there by
    // decoding.
    fnd::UserDefaults::setStandardSettingsPath(settingsDir.filePath("fresh.ini"));
    auto decoded = decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(settingsOf(*decoded), settingsOf(*source));
    EXPECT_EQ(decoded->bounds(), source->bounds());
    EXPECT_EQ(decoded->key(), source->key());
    // The last decoded item's settings are what new frames start with; a
    // decoded item starts with every edge hidden, so only shown edges are
    // written back.
    EXPECT_EQ(settingsOf(TRFrameItem()), (FrameSettings{ 1, 3, 0.3f, { true, true, true, true } }));
    // Starting from false shows the other half of the rule: the archived top edge is hidden, so
    // decoding leaves the stored value alone and it stays false.
    fnd::UserDefaults::standard().setBool("TRFrameItemDefaultTopVisible", false);
    decode(bytes);
    EXPECT_FALSE(TRFrameItem().frameVisibleForEdge(TRFrameEdgeTop));
}

// Objects in the archive refer to each other by their index in $objects: the frame is 1, its
// identifier 2, its class 3, and 0 is $null. The frame's settings have no keys at all.
TEST_F(FrameItemTest, AbsentKeysReadAsNothing)
{
    TRRegisterItemArchiveClasses();
    // A frame archived with only the base keys, in the platform's XML shape.
    const QByteArray bytes = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>$archiver</key><string>NSKeyedArchiver</string>
  <key>$version</key><integer>100000</integer>
  <key>$top</key><dict><key>item</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
  <key>$objects</key>
  <array>
    <string>$null</string>
    <dict>
      <key>$class</key><dict><key>CF$UID</key><integer>3</integer></dict>
      <key>trItemIdentifier</key><dict><key>CF$UID</key><integer>2</integer></dict>
      <key>tItemBounds</key><string>{{1, 2}, {30, 40}}</string>
    </dict>
    <string>trLabelItem_7</string>
    <dict>
      <key>$classname</key><string>TRFrameItem</string>
      <key>$classes</key><array><string>TRFrameItem</string><string>TRLabelItem</string><string>NSObject</string></array>
    </dict>
  </array>
</dict>
</plist>
)";
    auto decoded = decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->key(), "trLabelItem_7");
    EXPECT_EQ(decoded->bounds(), fnd::makeRect(1, 2, 30, 40));
    // Missing keys decode to zero and hidden, not to the 0, 1, 0.9 and four visible edges of a
    // newly created frame.
    EXPECT_EQ(settingsOf(*decoded), (FrameSettings{ 0, 0, 0.0f, { false, false, false, false } }));
}

} // namespace

namespace {

TEST_F(FrameItemTest, FramesSurviveSavingAndOpeningALabel)
{
    for (const QString& type : { QStringLiteral("Label"), QStringLiteral("Template") }) {
        SCOPED_TRACE(type.toStdString());
        TRDocument saved(fnd::makeSize(2, 1), fnd::makeSize(0, 0), 0);
        auto frame = std::make_shared<TRFrameItem>(fnd::makeRect(5, 6, 70, 40));
        frame->setFrameType(TRFrameTypeDouble);
        frame->setFrameStyle(TRFrameStyleDotted);
        frame->setFrameLineWidth(1.5f);
        frame->setFrameVisible(false, TRFrameEdgeRight);
        saved.insertLabelItem(frame, 0);
        QByteArray data;
        QString error;
        ASSERT_TRUE(saved.dataRepresentationOfType(type, data, error)) << error.toStdString();

        // The receiving document starts with another size and no items, so the single item found
        // after loading came from the data.
        TRDocument opened(fnd::makeSize(1, 1), fnd::makeSize(0, 0), 0);
        ASSERT_TRUE(opened.loadDataRepresentation(data, type, error)) << error.toStdString();
        ASSERT_EQ(opened.labelItems().size(), 1u);
        // The document holds its items by their base type. The cast also proves that the class was
        // restored, since a plain label item would give null here.
        auto reopened = std::dynamic_pointer_cast<TRFrameItem>(opened.labelItems()[0]);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->bounds(), frame->bounds());
        EXPECT_EQ(settingsOf(*reopened), settingsOf(*frame));
    }
}

} // namespace

namespace {

// The frame as the print road renders it, through trvtool render.
TEST_F(FrameItemTest, FramesShowInTheRenderedLabel)
{
    // Uses the geometry of the drawing tests above, so the same probe points apply, but here the
    // frame passes through a file and a separate process.
    TRDocument doc(fnd::makeSize(2, 1), fnd::makeSize(0, 0), 0);
    auto frame = std::make_shared<TRFrameItem>(fnd::makeRect(9, 9, 126, 54));
    frame->setFrameLineWidth(2);
    frame->setFrameVisible(false, TRFrameEdgeLeft);
    doc.insertLabelItem(frame, 0);
    QByteArray data;
    QString error;
    ASSERT_TRUE(doc.dataRepresentationOfType("Label", data, error)) << error.toStdString();
    const QString label = settingsDir.filePath("frame.trvLabel");
    QFile file(label);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    // Closing flushes the buffered bytes; the tool would otherwise read an incomplete label.
    file.close();

    for (int dpi : { 203, 300 }) {
        SCOPED_TRACE(dpi);
        const QString out = settingsDir.filePath(QStringLiteral("frame-%1.png").arg(dpi));
        QProcess tool;
        tool.start(QStringLiteral(TRV_BINARY_DIR "/bin/trvtool"),
                   { "render", label, "--dpi", QString::number(dpi), "--out", out });
        // Waiting comes first because the exit code is meaningful only once the process has ended.
        // The limit is one minute.
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const QImage image(out);
        // A label of 2 x 1 inches gives 406 x 203 or 600 x 300 dots. Checking this first keeps the
        // probes below inside the image.
        ASSERT_EQ(image.size(), QSize(2 * dpi, dpi));
        const double s = dpi / 72.0;
        auto black = [&](double x, double y) { return qGray(image.pixel(int(x * s), int(y * s))) < 128; };
        EXPECT_TRUE(black(72, 10));   // top
        EXPECT_TRUE(black(134, 36));  // right
        EXPECT_TRUE(black(72, 62));   // bottom
        EXPECT_FALSE(black(10, 36));  // the hidden left edge
        EXPECT_FALSE(black(72, 12));  // inside
        EXPECT_FALSE(black(72, 8.5)); // outside
    }
}

} // namespace
