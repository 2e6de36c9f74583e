/*
 * Measures and draws a storage's text through Qt's document layout, in points on a fixed 72 dpi
 * device, so line breaks do not depend on the screen or printer. draw() takes the storage or a
 * prepared copy, gets a container and a shrink scale from configureContainer(), lays the text out,
 * places it with adjustedBounds() and paints it. Shrinking leaves the fonts alone: the text is
 * laid out in a box enlarged by the scale and painted through a painter reduced by it. A document
 * remembers only the last width it was given, so layOut() has to run with the final container
 * before painting.
 */
#include "TextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace textlayout {

namespace {

// Lays text out in points: 72 dots per inch, nothing to paint on.
class PointDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        // At 72 dots per inch one layout unit is one point.
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 72;
        case PdmWidth:
        case PdmHeight: return 1000000;
        // The same extent in millimetres: 1000000 / 72 * 25.4 is about 352778.
        case PdmWidthMM:
        case PdmHeightMM: return 352778;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }
};

// One instance for all documents, so layOut() can tell by its address whether a document has been
// set up.
PointDevice& pointDevice()
{
    static PointDevice device;
    return device;
}

// The shrink scales in the order the search tries them, each sum rounded
// to a float as it is formed.
const std::vector<float>& shrinkScales()
{
    static const std::vector<float> scales = [] {
        std::vector<float> out;
        float s = 1.0f;
        while (s < kMaxShrinkScale) {
            out.push_back(s);
            // Adding step by step carries each rounding into the next scale; computing 1 + k *
            // 0.01 instead would give slightly different values.
            s = float(double(s) + 0.01);
        }
        // Serves as the answer when no scale within the limit fits.
        out.push_back(s); // the first past the limit
        return out;
    }();
    return scales;
}

// What drawing and measuring keep with a storage until its next change: a
// copy to draw (hard-edged glyphs, at most the maximum length) and the
// shrink scales found for boxes. A child of the storage's document, it goes
// with it.
class LayoutCache : public QObject {
public:
    explicit LayoutCache(QTextDocument* source) : QObject(source)
    {
        connect(source, &QTextDocument::contentsChanged, this, &LayoutCache::clear);
    }
    // Runs on every contents change of the source. It destroys the copy, so a reference from
    // textToDraw() must not be kept across an edit.
    void clear()
    {
        drawn.reset();
        scales.clear();
    }

    struct Drawn {
        explicit Drawn(const TextStorage& source) : text(source) {}
        TextStorage text;
        bool aliased = false;
    };
    std::unique_ptr<Drawn> drawn;
    // Width, height and wraps form the key; scale and container are what the search found for
    // them.
    struct Scale {
        float width, height;
        bool wraps;
        float scale;
        Container container;
    };
    std::vector<Scale> scales; // the few boxes a text is drawn in, newest last
};

LayoutCache& cacheOf(TextStorage& text)
{
    QTextDocument* doc = text.document();
    // The pointer is held as a plain QObject. LayoutCache declares no Q_OBJECT, so a static_cast
    // brings it back, which is valid because this function alone sets the property.
    const QVariant held = doc->property("trLayoutCache");
    if (held.isValid())
        return *static_cast<LayoutCache*>(held.value<QObject*>());
    auto* cache = new LayoutCache(doc);
    doc->setProperty("trLayoutCache", QVariant::fromValue<QObject*>(cache));
    return *cache;
}

// The storage to lay out for drawing: the text itself, or a copy that is
// hard-edged or cut to the maximum length.
TextStorage& textToDraw(TextStorage& source, bool aliased)
{
    const bool tooLong = source.length() > kMaximumTextLength;
    if (!aliased && !tooLong)
        return source;
    LayoutCache& cache = cacheOf(source);
    // Only one copy is kept, so switching between smooth and hard-edged drawing of a long text
    // rebuilds it.
    if (!cache.drawn || cache.drawn->aliased != aliased) {
        auto drawn = std::make_unique<LayoutCache::Drawn>(source);
        drawn->aliased = aliased;
        // Cutting and restyling touch the copy's own document. The source does not change, so its
        // cache is not cleared.
        cutToMaximumLength(drawn->text);
        if (aliased) {
            QTextCursor all(drawn->text.document());
            all.select(QTextCursor::Document);
            QTextCharFormat hard;
            hard.setFontStyleStrategy(QFont::NoAntialias);
            all.mergeCharFormat(hard);
        }
        cache.drawn = std::move(drawn);
    }
    return cache.drawn->text;
}

} // namespace

qsizetype cutLength(const QString& text)
{
    if (text.size() <= kMaximumTextLength)
        return text.size();
    // If the last kept unit is the first half of a surrogate pair it is dropped too, since half a
    // pair is no valid character.
    return text.at(kMaximumTextLength - 1).isHighSurrogate() ? kMaximumTextLength - 1 : kMaximumTextLength;
}

// Answers whether anything was removed; a text within the limit is not touched and sends no
// change.
bool cutToMaximumLength(TextStorage& text)
{
    const qsizetype keep = cutLength(text.string());
    if (keep == text.length())
        return false;
    text.deleteCharacters(keep, text.length() - keep);
    return true;
}

void layOut(TextStorage& text, const Container& container)
{
    QTextDocument* doc = text.document();
    // The set-up is done once per document and recognised by the device.
    if (doc->documentLayout()->paintDevice() != &pointDevice()) {
        doc->documentLayout()->setPaintDevice(&pointDevice());
        QTextOption option = doc->defaultTextOption();
        option.setUseDesignMetrics(true);
        doc->setDefaultTextOption(option);
        doc->setDocumentMargin(0);
    }
    // The padding is taken off both sides and added again when measuring and drawing. The floor of
    // 0 matters because Qt reads a negative text width as no limit.
    const qreal width = std::max<qreal>(0, qreal(container.width) - 2 * kLineFragmentPadding);
    // A new width makes Qt lay the whole text out again, so an unchanged one is not set.
    if (doc->textWidth() != width)
        doc->setTextWidth(width);
}

fnd::Rect boundsOfText(TextStorage& text, const Container& container, bool includePadding)
{
    // What an empty text measures, before any padding.
    fnd::Rect r = fnd::makeRect(0, 0, 12, 12);
    if (!text.isEmpty()) {
        layOut(text, container);
        // Lines without glyphs count for the height only.
        qreal left = 0, right = 0, top = 0, bottom = 0;
        bool anyLine = false, anyGlyph = false;
        QTextDocument* doc = text.document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QTextLayout* layout = b.layout();
            const QPointF at = layout->position();
            for (int i = 0; i < layout->lineCount(); ++i) {
                // Line rectangles are relative to their block, hence the shift by the block's
                // position. The natural rectangle covers the used part of the line, not the full
                // width.
                const QRectF line = layout->lineAt(i).naturalTextRect().translated(at);
                top = anyLine ? std::min(top, line.top()) : line.top();
                bottom = anyLine ? std::max(bottom, line.bottom()) : line.bottom();
                // Seeds both edges from the first line, so a text of blank lines only measures
                // zero wide but keeps its height.
                if (!anyLine)
                    left = right = line.left();
                anyLine = true;
                if (line.width() > 0) {
                    left = anyGlyph ? std::min(left, line.left()) : line.left();
                    right = anyGlyph ? std::max(right, line.right()) : line.right();
                    anyGlyph = true;
                }
            }
        }
        if (anyLine)
            r = fnd::makeRect(float(left + kLineFragmentPadding), float(top), float(right - left), float(bottom - top));
    }
    // Moves the left edge back by the padding and widens by twice that, so the result covers the
    // padding on both sides.
    if (includePadding) {
        r.origin.x -= kLineFragmentPadding;
        r.size.width += 2 * kLineFragmentPadding;
    }
    return r;
}

// Answers the scale and sets container to the enlarged box. The search leaves the document at the
// last width it tried, and a cached answer does no layout, so the caller must run layOut()
// afterwards.
float scaleTextToSize(TextStorage& text, Container& container, fnd::Size box, int formatting)
{
    const bool wraps = formatting & TRTextFormattingWraps;
    LayoutCache& cache = cacheOf(text);
    for (const LayoutCache::Scale& known : cache.scales)
        if (known.width == box.width && known.height == box.height && known.wraps == wraps) {
            container = known.container;
            return known.scale;
        }
    const std::vector<float>& scales = shrinkScales();
    auto containerAt = [&](float s) {
        // The height is left open so that all lines are measured; without wrapping the width is
        // open too.
        return Container{wraps ? box.width * s : kHugeExtent, kHugeExtent};
    };
    // The text with its line padding must fit, or a text that "fits" is
    // clipped at its end.
    auto fits = [&](size_t k) {
        const float s = scales[k];
        const fnd::Rect r = boundsOfText(text, containerAt(s), true);
        // For a box of 100 by 20 a scale of 1.5 allows 150 by 30, and the text is later painted at
        // two thirds of its size.
        return r.size.width <= box.width * s && r.size.height <= box.height * s;
    };
    const size_t last = scales.size() - 1; // past the limit: never measured
    // Larger scales only give the text more room, so the first fitting
    // scale of the sequence is found by halving.
    size_t lo = 0, hi = last;
    // The answer lies between lo and hi, and mid stays below hi, so last is never measured. With
    // last = 3 and index 2 the first to fit: mid 1 fails, lo becomes 2, mid 2 fits, hi becomes 2.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (fits(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    const float s = scales[lo];
    // When nothing fits, the scale past the limit is answered, but the container comes from the
    // largest scale inside it.
    const float measured = lo == last ? scales[last - 1] : s;
    container = Container{box.width * measured, box.height * measured};
    // Keeps four boxes and drops the oldest.
    if (cache.scales.size() >= 4)
        cache.scales.erase(cache.scales.begin());
    cache.scales.push_back({box.width, box.height, wraps, s, container});
    return s;
}

float configureContainer(TextStorage& text, Container& container, const fnd::Rect& textBounds, int formatting)
{
    if (formatting & TRTextFormattingShrinksToFit)
        return scaleTextToSize(text, container, textBounds.size, formatting);
    // Without shrinking the scale is 1, and only wrapping ties the width to the box.
    container = Container{(formatting & TRTextFormattingWraps) ? textBounds.size.width : kHugeExtent, kHugeExtent};
    return 1.0f;
}

fnd::Rect adjustedBounds(TextStorage& text, const Container& container, float scale, bool isEditor,
                         const fnd::Rect& textBounds, int formatting, int alignment)
{
    const fnd::Rect t = boundsOfText(text, container, true);
    // The text was measured in the enlarged layout: a height of 30 at scale 1.5 is 20 label
    // points.
    const float textHeight = t.size.height / scale;
    const fnd::Rect& r = textBounds;
    fnd::Rect out = isEditor ? fnd::makeRect(0, 0, container.width, container.height) : r;
    if (!(formatting & TRTextFormattingShrinksToFit)) {
        // Text aligned in a container wider than the box lies too far right by the spare width.
        // With a container of 1000 and a box of 100, right alignment moves it back by 900 and
        // centring by 450; a wrapping container leaves no spare.
        const double spare = double(container.width) - double(r.size.width);
        if (alignment == TRTextAlignmentRight)
            out.origin.x = float(out.origin.x - spare);
        else if (alignment == TRTextAlignmentCenter)
            out.origin.x = float(out.origin.x - spare / 2);
    }
    // A text of height 20 in a box of 50 moves down by 15 for middle and 30 for bottom. A text
    // taller than the box stays at the top, so its start remains visible.
    if (r.size.height > textHeight) {
        float d = 0;
        if (formatting & TRTextFormattingMiddle)
            d = (r.size.height - textHeight) / 2;
        else if (formatting & TRTextFormattingBottom)
            d = r.size.height - textHeight;
        out.origin.y += d;
        // Takes off what the origin gained, so the lower edge stays where it was.
        out.size.height -= d;
    }
    if (!text.isEmpty()) {
        if (const auto font = text.attributesAt(0).font) {
            const float lineHeight = defaultLineHeight(*font);
            // Leaves room for at least one line of the first character's font.
            if (lineHeight > out.size.height)
                out.size.height = lineHeight + 5.0f;
        }
    }
    return out;
}

fnd::Size requiredSize(TextStorage& text, float maxWidth, int formatting, fnd::Size minSize, fnd::Size maxSize,
                       fnd::Size documentSize)
{
    if (text.isEmpty())
        return minSize;
    TextStorage& measured = textToDraw(text, false);
    const bool fitsBox = formatting & (TRTextFormattingWraps | TRTextFormattingShrinksToFit);
    // Wrapping or shrinking text is limited by the item's largest size, other text by the
    // document's.
    const Container c = fitsBox ? Container{std::min(maxWidth, maxSize.width), maxSize.height}
                                : Container{std::min(maxWidth, documentSize.width), documentSize.height};
    const fnd::Rect used = boundsOfText(measured, c, true);
    // The extra point of width leaves room for rounding when the text is laid out again in a box
    // of this size.
    return {std::max(minSize.width, used.size.width + 1.0f), std::max(minSize.height, used.size.height)};
}

float defaultLineHeight(const QFont& font)
{
    // Measured on the point device, so the result is in points and matches the layout.
    return float(QFontMetricsF(font, &pointDevice()).lineSpacing());
}

void drawLaidOut(QPainter& painter, TextStorage& text, float x, float y)
{
    painter.save();
    // The layout was made without the padding, so the left one is added here.
    painter.translate(qreal(x) + kLineFragmentPadding, y);
    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour of its own is drawn black, whatever the application's palette says.
    context.palette.setColor(QPalette::Text, Qt::black);
    text.document()->documentLayout()->draw(&painter, context);
    painter.restore();
}

bool draw(QPainter& painter, TextStorage& source, const fnd::Rect& textBounds, int formatting, int alignment)
{
    // False tells the caller that nothing was drawn.
    if (source.isEmpty())
        return false;
    // Without antialiasing the glyphs themselves must be drawn hard-edged:
    // a copy of the text asks its fonts for that.
    TextStorage& text = textToDraw(source, !painter.testRenderHint(QPainter::TextAntialiasing));
    Container container;
    const float s = configureContainer(text, container, textBounds, formatting);
    layOut(text, container);
    const fnd::Rect r = adjustedBounds(text, container, s, false, textBounds, formatting, alignment);
    painter.save();
    // Set before scaling, so the box is in label points, and intersected so that a narrower clip
    // already in force still holds.
    painter.setClipRect(QRectF(textBounds.origin.x, textBounds.origin.y, textBounds.size.width,
                               textBounds.size.height),
                        Qt::IntersectClip);
    painter.scale(1.0 / s, 1.0 / s);
    // The origin is multiplied because the painter divides by s: x = 30 at scale 1.5 becomes 45
    // and lands on 30 again.
    drawLaidOut(painter, text, r.origin.x * s, r.origin.y * s);
    painter.restore();
    return true;
}

} // namespace textlayout
