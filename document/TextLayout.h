// Laying out, measuring and drawing a text item's storage in label points.
// The storage's own QTextDocument is the layout: a "container" is the width
// it is laid out to (1,000,000 points when the text does not wrap), with the
// line padding kept clear at both ends.
#pragma once

#include "Geometry.h"
#include "TextStorage.h"

class QPainter;

// TRTextFormatting bits.
enum TRTextFormatting {
    TRTextFormattingWraps = 1,
    TRTextFormattingTop = 2,
    TRTextFormattingMiddle = 4,
    TRTextFormattingBottom = 8,
    TRTextFormattingVerticalMask = 14,
    TRTextFormattingShrinksToFit = 16,
};

namespace textlayout {

inline constexpr float kHugeExtent = 1000000.0f;
inline constexpr float kLineFragmentPadding = 5.0f;
inline constexpr float kMaxShrinkScale = 50.0f;
// The longest text one item holds, drawn or measured: laying out a line
// grows faster than its length, so a longer text would hold up the window.
inline constexpr qsizetype kMaximumTextLength = 65536;

// The length a text is cut to (a surrogate pair is not split).
qsizetype cutLength(const QString& text);
// Cuts the storage to the maximum length; answers whether anything went.
bool cutToMaximumLength(TextStorage& text);

struct Container {
    float width = kHugeExtent;
    float height = kHugeExtent;
};

// Lays the storage out in the container (72 dots per inch, design metrics).
void layOut(TextStorage& text, const Container& container);

// The rectangle the glyphs occupy; (0, 0, 12, 12) without glyphs.
fnd::Rect boundsOfText(TextStorage& text, const Container& container, bool includePadding);

// The shrink-to-fit search: the scale (1.0 up in 0.01 steps, stopping past
// 50) at which the text, padding included, fits a box; container is left
// at the size of the last pass measured.
float scaleTextToSize(TextStorage& text, Container& container, fnd::Size box, int formatting);

// Prepares the container for a box and answers the layout scale.
float configureContainer(TextStorage& text, Container& container, const fnd::Rect& textBounds, int formatting);

// Where the laid-out text goes.
fnd::Rect adjustedBounds(TextStorage& text, const Container& container, float scale, bool isEditor,
                         const fnd::Rect& textBounds, int formatting, int alignment);

// The natural size of the text.
fnd::Size requiredSize(TextStorage& text, float maxWidth, int formatting, fnd::Size minSize, fnd::Size maxSize,
                       fnd::Size documentSize);

// The default line height of a font.
float defaultLineHeight(const QFont& font);

// Draws the text into its bounds (clipped to them). Answers false when
// nothing was drawn. The text as drawn and its shrink scale are kept with
// the storage until it changes, so that a repaint lays nothing out again.
bool draw(QPainter& painter, TextStorage& text, const fnd::Rect& textBounds, int formatting, int alignment);

// Draws the laid-out text with its container origin at (x, y).
void drawLaidOut(QPainter& painter, TextStorage& text, float x, float y);

} // namespace textlayout
