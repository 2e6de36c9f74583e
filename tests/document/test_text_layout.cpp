/*
 * Tests the textlayout functions, which measure, shrink, place and draw a text in a box.
 * configureContainer sets up a container for the box and returns the scale, boundsOfText measures
 * the text in that container, and adjustedBounds uses both to find its place. A scale above 1
 * means that the container is that many times the box, so the text comes out smaller. The last
 * tests cover drawing: it stays in the box, repeats no layout for unchanged text and cuts text
 * beyond a maximum length.
 */
#include "TextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace textlayout;

namespace {

// The whole text is a single run, so the attributes at index 0 hold for all of it.
TextStorage sample(const QString& text, int alignment = TRTextAlignmentLeft, double size = 12)
{
    TextAttributes a;
    a.font = QFont(QStringLiteral("DejaVu Sans"));
    a.font->setPointSizeF(size);
    a.alignment = alignment;
    return TextStorage(text, a);
}

const QString kLong = QStringLiteral("a paragraph far too long for the narrow box it sits in");

} // namespace

TEST(TextLayout, WithoutWrapAParagraphStaysOneLine)
{
    TextStorage t = sample(kLong);
    Container c;
    const fnd::Rect box = fnd::makeRect(0, 0, 60, 100);
    // A scale of 1 although the line is wider than the box: without the shrink flag the text is
    // never made smaller.
    EXPECT_EQ(configureContainer(t, c, box, TRTextFormattingTop), 1.0f);
    // The width is practically unlimited, so the line cannot break.
    EXPECT_EQ(c.width, kHugeExtent);
    const fnd::Rect oneLine = boundsOfText(t, c, false);
    EXPECT_GT(oneLine.size.width, 60);
    EXPECT_NEAR(oneLine.size.height, defaultLineHeight(*t.attributesAt(0).font), 1.0);

    configureContainer(t, c, box, TRTextFormattingWraps);
    EXPECT_EQ(c.width, 60);
    const fnd::Rect wrapped = boundsOfText(t, c, true);
    EXPECT_LE(wrapped.size.width, 60);
    // At a width of 60 the sentence takes more than three lines.
    EXPECT_GT(wrapped.size.height, 3 * oneLine.size.height);
}

TEST(TextLayout, HorizontalAlignmentPlacesTheLineInTheBox)
{
    // The box does not start at the origin, so a placement that forgot the offset would show. It
    // reaches from 10 to 210 across, with its centre at 110.
    const fnd::Rect box = fnd::makeRect(10, 20, 200, 50);
    struct Row {
        int alignment;
        float expected; // where the line's reference edge must fall
    } rows[] = {
        {TRTextAlignmentLeft, 10 + kLineFragmentPadding},
        {TRTextAlignmentRight, 210 - kLineFragmentPadding},
        {TRTextAlignmentCenter, 110},
    };
    for (const Row& row : rows) {
        TextStorage t = sample(QStringLiteral("Short"), row.alignment);
        Container c;
        const float s = configureContainer(t, c, box, TRTextFormattingTop);
        const fnd::Rect at = adjustedBounds(t, c, s, false, box, TRTextFormattingTop, row.alignment);
        const fnd::Rect glyphs = boundsOfText(t, c, false);
        // The glyph bounds are relative to the container, so the container's own place has to be
        // added.
        const float left = at.origin.x + glyphs.origin.x;
        // The edge to compare depends on the alignment: the left edge, the right edge or the
        // middle of the line. The padding keeps the outer edges off the border of the box and
        // cancels out in the middle.
        const float edge = row.alignment == TRTextAlignmentLeft    ? left
                           : row.alignment == TRTextAlignmentRight ? left + glyphs.size.width
                                                                   : left + glyphs.size.width / 2;
        EXPECT_NEAR(edge, row.expected, 0.1) << "alignment " << row.alignment;
    }
}

TEST(TextLayout, VerticalPlacementAndEditorLineHeight)
{
    TextStorage t = sample(QStringLiteral("One line"));
    const fnd::Rect box = fnd::makeRect(0, 0, 200, 100);
    Container c;
    configureContainer(t, c, box, TRTextFormattingBottom);
    // Taken from the container set up just above; the two placements below are worked out from
    // this height.
    const float h = boundsOfText(t, c, true).size.height;
    fnd::Rect r = adjustedBounds(t, c, 1, false, box, TRTextFormattingBottom, 0);
    EXPECT_FLOAT_EQ(r.origin.y, 100 - h);
    r = adjustedBounds(t, c, 1, false, box, TRTextFormattingMiddle | TRTextFormattingBottom, 0);
    EXPECT_FLOAT_EQ(r.origin.y, (100 - h) / 2); // middle wins

    // A box lower than a line: the editor is one line plus 5 points high.
    const fnd::Rect low = fnd::makeRect(0, 0, 200, 6);
    const float line = defaultLineHeight(*t.attributesAt(0).font);
    r = adjustedBounds(t, c, 1, false, low, TRTextFormattingTop, 0);
    EXPECT_FLOAT_EQ(r.size.height, line + 5);
}

TEST(TextLayout, ShrinkToFitCountsThePadding)
{
    const int shrink = TRTextFormattingShrinksToFit;
    TextStorage t = sample(QStringLiteral("Fits"));
    Container c;
    EXPECT_EQ(scaleTextToSize(t, c, {200, 50}, shrink), 1.0f);

    // Glyphs alone fit, padding does not: the text must shrink.
    const float glyphs = boundsOfText(t, Container{}, false).size.width;
    // The text needs padding on both sides but the box leaves room for one, so it is too narrow by
    // exactly one padding.
    const float width = glyphs + kLineFragmentPadding;
    const float s = scaleTextToSize(t, c, {width, 50}, shrink);
    EXPECT_GT(s, 1.0f);
    // The scale found must be the first that fits: at s the glyphs and both paddings have room,
    // and one step of 0.01 less would be too narrow.
    EXPECT_LE(glyphs + 2 * kLineFragmentPadding, width * s);
    EXPECT_GT(glyphs + 2 * kLineFragmentPadding, width * float(double(s) - 0.01) + 0.01f);

    // A long word in a narrow wrapped box: a steps of 0.01 search, container s times the box.
    TextStorage word = sample(QStringLiteral("Unbreakableword"));
    const float sw = scaleTextToSize(word, c, {30, 40}, shrink | TRTextFormattingWraps);
    EXPECT_GT(sw, 1.0f);
    EXPECT_FLOAT_EQ(c.width, 30 * sw);
    // Scales lie on whole hundredths above 1, so this difference times 100 has to be close to a
    // whole number.
    EXPECT_NEAR(std::round((sw - 1.0f) * 100), (sw - 1.0f) * 100, 0.01);

    // Nothing fits: the search stops just past 50.
    const float never = scaleTextToSize(word, c, {0.01f, 0.01f}, shrink);
    EXPECT_GE(never, kMaxShrinkScale);
    EXPECT_LT(never, kMaxShrinkScale + 0.02f);
}

TEST(TextLayout, EmptyTextAndNaturalSize)
{
    TextStorage empty;
    // An empty text still has a size, 12 x 12, so its bounds are never empty.
    EXPECT_EQ(boundsOfText(empty, Container{}, false), fnd::makeRect(0, 0, 12, 12));
    // With nothing to measure the minimum of 25 x 12 is returned.
    EXPECT_EQ(requiredSize(empty, kHugeExtent, 3, {25, 12}, {200, 100}, {288, 144}), (fnd::Size{25, 12}));

    TextStorage t = sample(kLong);
    const fnd::Size natural = requiredSize(t, kHugeExtent, TRTextFormattingTop, {25, 12}, {200, 100}, {288, 144});
    // The page width of 288 limits the line even though wrapping is not asked for; the result may
    // be 1 larger than the measured text.
    EXPECT_LE(natural.width, 289);
    EXPECT_GT(natural.height, 20); // wrapped at the label's width
    // On a page 1000 wide the sentence fits on one line, so the width is that of the line plus 1.
    const fnd::Size one = requiredSize(t, kHugeExtent, TRTextFormattingTop, {25, 12}, {200, 100}, {1000, 144});
    EXPECT_FLOAT_EQ(one.width, boundsOfText(t, Container{}, true).size.width + 1);
}

TEST(TextLayout, DrawingStaysInsideTheBox)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    TextStorage t = sample(kLong);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&image);
        EXPECT_TRUE(draw(p, t, fnd::makeRect(20, 10, 80, 40), TRTextFormattingWraps, 0));
    }
    // Any pixel that is not pure white counts as drawn, so even a faint smoothed edge outside the
    // box is caught.
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                (x >= 20 && x < 100 && y >= 10 && y < 50 ? inside : outside)++;
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

TEST(TextLayout, ARepaintLaysNothingOutAgainUntilTheTextChanges)
{
    QString words;
    for (int i = 0; i < 400; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    TextStorage t = sample(words);
    // Shrinking has to try many scales and would be costly on every repaint, so this is the case
    // where kept results matter.
    const int formatting = TRTextFormattingWraps | TRTextFormattingShrinksToFit;
    const fnd::Rect box = fnd::makeRect(0, 0, 200, 60);
    QImage image(220, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The first drawing may lay the text out, so it comes before the counter is connected.
    ASSERT_TRUE(draw(painter, t, box, formatting, TRTextAlignmentLeft));
    int layouts = 0;
    // A change of the document's size serves as the sign that the text was laid out.
    QObject::connect(t.document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                     [&layouts] { ++layouts; });
    Container first;
    // Measuring in a new container has to reuse the earlier result as well, since the count below
    // covers this call and the repaint.
    const float scale = configureContainer(t, first, box, formatting);
    draw(painter, t, box, formatting, TRTextAlignmentLeft);
    EXPECT_EQ(layouts, 0);

    // An edit is laid out: more words need a smaller text.
    t.append(words, t.attributesAt(0));
    draw(painter, t, box, formatting, TRTextAlignmentLeft);
    EXPECT_GT(layouts, 0);
    Container second;
    // Twice the words in the same box need a larger container, and so a larger scale.
    EXPECT_GT(configureContainer(t, second, box, formatting), scale);
}

TEST(TextLayout, ATextLongerThanAnItemHoldsIsMeasuredAndDrawnByItsBeginning)
{
    QString words;
    // Goes at least 5000 characters past the limit, so that measuring the whole text would give a
    // clearly different height.
    while (words.size() < kMaximumTextLength + 5000)
        words += QStringLiteral("word ");
    TextStorage whole = sample(words);
    TextStorage cut = sample(words.left(kMaximumTextLength));
    const fnd::Size min{25, 12}, max{200, 1e6f}, page{200, 1e6f};
    // The maximum and page heights are far beyond what is needed, so a limit on the height cannot
    // make the two sizes equal by chance.
    EXPECT_EQ(requiredSize(whole, kHugeExtent, TRTextFormattingWraps, min, max, page),
              requiredSize(cut, kHugeExtent, TRTextFormattingWraps, min, max, page));
    EXPECT_EQ(whole.length(), words.size()); // the text itself stays

    auto picture = [](TextStorage& text) {
        QImage image(220, 80, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Without smoothing the two pictures can be compared pixel by pixel.
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        // Placed at the bottom, the box shows the end of the text that is laid out. At the top
        // both pictures would begin with the same words, and a missing cut could go unnoticed.
        draw(painter, text, fnd::makeRect(0, 0, 200, 60), TRTextFormattingWraps | TRTextFormattingBottom,
             TRTextAlignmentLeft);
        return image;
    };
    EXPECT_EQ(picture(whole), picture(cut));
    // The emoji takes two UTF-16 units and straddles the limit. A cut at the limit would split the
    // pair, so the length goes back by one and the emoji is left out whole.
    EXPECT_EQ(cutLength(QString(kMaximumTextLength - 1, QLatin1Char('a')) + QString::fromUtf16(u"\U0001F600")),
              kMaximumTextLength - 1);
}
