// The geometry of a frame: which rectangles it strokes, the path of one
// rectangle with its hidden edges left out, and the pen it is stroked with.
#pragma once

#include "Geometry.h"

#include <QPainterPath>
#include <QPen>

#include <array>
#include <vector>

enum TRFrameType : int {
    TRFrameTypeSingle = 0,
    TRFrameTypeDouble = 1, // any value but 0 draws two lines
};

enum TRFrameStyle : int {
    TRFrameStyleSolid = 1, // any value but dotted and dashed draws solid
    TRFrameStyleDotted = 2,
    TRFrameStyleDashed = 3,
};

enum TRFrameEdge : int {
    TRFrameEdgeLeft = 0,
    TRFrameEdgeTop = 1,
    TRFrameEdgeRight = 2,
    TRFrameEdgeBottom = 3,
};

using TRFrameEdges = std::array<bool, 4>; // indexed by TRFrameEdge

// The rectangles to stroke for bounds: the line's outer edge lies on the
// bounds; a double frame adds a second line one line width inside the first.
std::vector<fnd::Rect> TRFrameRects(const fnd::Rect& bounds, int frameType, float lineWidth);

// One rectangle as one path, from the bottom-left corner round by the left,
// top, right and bottom edges; a hidden edge only moves to its corner.
QPainterPath TRFramePath(const fnd::Rect& rect, const TRFrameEdges& edges);

// The dash pattern in points (on, off), or empty for a solid line.
std::vector<float> TRFrameDashPattern(int frameStyle, float lineWidth);

// Black, the line width in label points, projecting square caps (the
// corners close), miter joins and the style's dashes from phase 0.
QPen TRFramePen(int frameStyle, float lineWidth);
