/*
 * Turns a barcode item's settings into generator input, checks the data, finds the symbol's place
 * in its box and paints either the symbol or a placeholder. drawBarcode() runs the whole path:
 * placeBarcode() measures and decides whether the symbol fits, the generator renders into that
 * rectangle, and paintBarcodeDrawing() puts the result on the painter. Boxes arrive in points,
 * placement works in the generator's finer units and painting in device dots, so one resolution
 * has to be used from placement to painting. The only state kept between calls here is the
 * provider of the printer resolution.
 */
#include "TRBarcodeSymbol.h"

#include "BarcodeGeometry.h"
#include "LocalizedStrings.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace barcode;

namespace {

constexpr double k = kUnitsPerPoint;

std::function<int()>& printerResolutionProvider()
{
    static std::function<int()> provider;
    return provider;
}

int typeForBlock(const TRBarcodeSettings& settings, std::size_t length)
{
    // The variant follows from the number of bytes, and a hyphen counts: "123456789" selects the
    // nine-digit form, while "12345-6789" has ten characters and keeps the plain type.
    if (settings.barcodeType == TRBarcodeTypePostnet && length == 9)
        return TRBarcodeTypePostnet9;
    if (settings.barcodeType == TRBarcodeTypePostnet && length == 11)
        return TRBarcodeTypePostnet11;
    return settings.barcodeType;
}

// The font's bounding height at its size, as the generator takes it.
double fontBoxHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

// The human-readable line's face and height for an optional font.
TextFont textFontFor(const std::optional<QFont>& font, const std::string& face)
{
    TextFont f;
    f.face = face;
    // The height is cut to whole points. No font, or one lower than a point, falls back to 12, so
    // the generator is never handed a zero height.
    const double h = font ? std::trunc(fontBoxHeight(*font)) : 0;
    f.height = h > 0 ? static_cast<int>(h) : 12;
    return f;
}

std::int32_t placeHorizontally(std::int32_t left, std::int32_t right, std::int32_t wu, int alignment, int dpi)
{
    // With a left edge of 0, a right edge of 10000 and a symbol of 4000, alignment 1 starts at
    // 6000 and alignment 2 at 3000, before snapping to dots. For a symbol wider than the space the
    // spare is negative and the start moves out to the left; the fit test in placeBarcode() deals
    // with that.
    const double spare = double(right - left) - wu;
    if (alignment == 1)
        return snapUnits(left + spare, dpi);
    if (alignment == 2)
        return snapUnits(left + spare / 2, dpi);
    return left;
}

} // namespace

bool TRBarcodeSettings::isPostnetZIP5() const
{
    return !is2D && barcodeType == TRBarcodeTypePostnet && data.size() == 5;
}

std::optional<std::string> barcodeBytes(const QString& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        // Code points up to 0xFF become one byte each, so é (U+00E9) is kept as 0xE9. The euro
        // sign (U+20AC) has no such form, and the whole text is refused rather than cut short.
        if (c.unicode() > 0xFF)
            return std::nullopt;
        bytes.push_back(static_cast<char>(c.unicode()));
    }
    return bytes;
}

LinearParameters linearBlock(const TRBarcodeSettings& settings)
{
    LinearParameters block;
    // Text that has no 8-bit form turns into empty data here. validateBarcode() therefore tests
    // for it beforehand, to report a wrong character and not a wrong length.
    block.data = barcodeBytes(settings.data).value_or(std::string());
    block.symbology = typeForBlock(settings, block.data.size());
    block.addCheckDigit = settings.addCheckDigit || settings.barcodeType == TRBarcodeTypePostnet;
    block.showText = settings.textLocation != 1;
    // The generator takes the ratio in tenths, cut to a whole number: 2.5 becomes 25.
    block.ratio = static_cast<int>(settings.barWidthRatio * 10);
    block.quietZone = settings.barcodeType == TRBarcodeTypeEAN13 || settings.barcodeType == TRBarcodeTypeUPCA || settings.barcodeType == TRBarcodeTypeUPCE;
    return block;
}

MatrixParameters matrixBlock(const TRBarcodeSettings& settings)
{
    MatrixParameters block;
    block.symbology = settings.barcodeType;
    block.mode = settings.barcodeType == TRBarcode2DTypeMaxiCode ? 4 : 0;
    block.data = barcodeBytes(settings.data).value_or(std::string());
    // Line feeds become carriage returns one for one, so the length of the data stays the same.
    for (char& c : block.data)
        if (c == '\n')
            c = '\r';
    return block;
}

QString barcodeErrorMessage(int error, bool is2D, int type)
{
    // Two-dimensional types get -1, so that a number shared with a linear type cannot pick that
    // type's message.
    const int t = is2D ? -1 : type;
    switch (error) {
    case ErrorLength:
        if (t == TRBarcodeTypeUPCA)
            return fnd::localizedString("Localizable", "Error: UPC-A barcodes must be 11 or 12 digits long.");
        if (t == TRBarcodeTypeUPCE)
            return fnd::localizedString("Localizable", "Error: UPC-E barcodes must be 6 or 7 digits long.");
        if (t == TRBarcodeTypeEAN13)
            return fnd::localizedString("Localizable", "Error: EAN-13 barcodes must be 12 or 13 digits long.");
        return fnd::localizedString("Localizable", "Error: Incorrect data length for this type of barcode.");
    case ErrorType:
        return fnd::localizedString("Localizable", "Error: Invalid barcode type.");
    case ErrorParameters:
        return fnd::localizedString("Localizable", "Error: Incorrect barcode parameters.");
    case ErrorCharacter:
        if (t == TRBarcodeTypeCode39)
            return fnd::localizedString("Localizable", "Error: Code 39 barcodes can only contain numbers and uppercase letters.");
        if (t == TRBarcodeTypeUPCA || t == TRBarcodeTypeUPCE)
            return fnd::localizedString("Localizable", "Error: UPC barcodes can only contain numbers.");
        if (t == TRBarcodeTypeEAN13)
            return fnd::localizedString("Localizable", "Error: EAN-13 barcodes can only contain numbers.");
        if (t == TRBarcodeTypeCodabar)
            return fnd::localizedString("Localizable", "Error: Codabar barcodes can only contain numbers and $ : / . + -.");
        return fnd::localizedString("Localizable", "Error: This type of barcode cannot represent some of the characters you typed.");
    case ErrorEmbeddedCode:
        return fnd::localizedString("Localizable", "Error: Invalid embedded code.");
    // No error, like an unknown code, gives an empty message.
    default:
        return {};
    }
}

int validateBarcode(const TRBarcodeSettings& settings, QString* message)
{
    int error = ErrorNone;
    // Empty and unencodable data are sorted out before the generator is asked, because the block
    // builders would make both look like empty data.
    if (settings.data.isEmpty()) {
        error = ErrorLength;
    } else if (!barcodeBytes(settings.data)) {
        // A character without an 8-bit form would be printed as another one.
        error = ErrorCharacter;
    } else {
        const fnd::Rect& r = settings.textBounds;
        // Measuring uses a fixed 300 dots per inch and a fixed face, so the verdict does not
        // change with the selected printer or the item's font. The box does count, since it is
        // handed to the generator.
        const UnitRect rect = insetUnitRect(r.origin.x, r.origin.y, r.size.width, r.size.height);
        if (settings.is2D)
            error = generator().measure2D(rect, matrixBlock(settings), false, 300, 300).error;
        else
            error = generator().measure(rect, {"Monaco", 12}, linearBlock(settings), false, 300, 300).error;
    }
    // The message is rewritten on each call, so valid data also clears an earlier error text.
    if (message)
        *message = barcodeErrorMessage(error, settings.is2D, settings.barcodeType);
    return error;
}

std::optional<QFont> requiredFontForSpace(const QFont& font, double width, double height)
{
    // The font is measured at 20 points and scaled in proportion. If it is 12 wide and 24 high
    // there, a space of 9 by 12 allows factors of 0.75 and 0.5; the smaller one wins and gives 10
    // points.
    QFont f(font.family());
    f.setPointSizeF(20);
    const QFontMetricsF metrics(f);
    const double a = metrics.maxWidth();
    const double b = fontBoxHeight(f);
    // A width or height of zero or less sets no limit. When neither sets one the factor stays 0,
    // and the caller gets no font.
    double s = width > 0 && a > 0 ? width / a : 0;
    if (height > 0 && b > 0)
        s = s == 0 ? height / b : std::min(s, height / b);
    // Rounding down keeps the text within the space. A result below one point counts as no font at
    // all.
    const double size = std::trunc(20 * s);
    if (size <= 0)
        return std::nullopt;
    f.setPointSizeF(size);
    return f;
}

void setSelectedPrinterResolutionProvider(std::function<int()> provider)
{
    printerResolutionProvider() = std::move(provider);
}

int screenBarcodeResolution()
{
    const auto& provider = printerResolutionProvider();
    // Without a provider, or when it returns zero or less, 300 dots per inch is used.
    const int dpi = provider ? provider() : 0;
    return dpi > 0 ? dpi : 300;
}

TRBarcodePlacement placeBarcode(const TRBarcodeSettings& settings, int dpi)
{
    TRBarcodePlacement p;
    p.dpi = dpi;
    const float x = settings.textBounds.origin.x, y = settings.textBounds.origin.y;
    const float W = settings.textBounds.size.width, H = settings.textBounds.size.height;
    if (settings.data.isEmpty()) {
        p.error = ErrorLength;
        return p;
    }
    const bool postnet = !settings.is2D && settings.barcodeType == TRBarcodeTypePostnet;
    // POSTNET is laid out at its required width whatever the box. The fit test at the end still
    // compares with the box, so a box that is too narrow gets no symbol.
    const double widthForRect = postnet ? settings.requiredWidth : W;
    std::int32_t left = snappedEdge(x, dpi);
    std::int32_t top = snappedEdge(y, dpi);
    // Right and bottom stop 10 units short of the box. The measured sizes further down have 10
    // added to make up for it.
    std::int32_t right = static_cast<std::int32_t>(left + widthForRect * k - 10);
    std::int32_t bottom = static_cast<std::int32_t>(top + H * k - 10);
    const double Hu = H * k;
    // A five-character POSTNET code is left unmeasured. drawBarcodePlaceholder() recognises the
    // same case and asks for ZIP+4 in its caption.
    if (settings.isPostnetZIP5())
        return p;

    if (!settings.is2D) {
        const LinearParameters block = linearBlock(settings);
        // The room for one character of the readable line is the width divided by this count,
        // which has 10 characters of slack. Twelve digits and a check digit give 23, so a box 230
        // points wide allows 10 points each.
        const double n = settings.data.size() + (settings.addCheckDigit ? 1 : 0) + 10;
        // The font is chosen twice. The symbol's width is not known yet, so this first one is
        // fitted to the box and used for measuring; the second is fitted to the measured symbol.
        const auto f1 = requiredFontForSpace(settings.font, W / n, 12);
        const std::string face = f1 ? f1->family().toStdString() : std::string("Monaco");
        p.font = textFontFor(f1, face);
        const LinearMeasure m = generator().measure({left, top, right, bottom}, p.font, block, false, dpi, dpi);
        p.error = m.error;
        const auto wu = static_cast<std::int32_t>(m.lengthDots * kUnitsPerInch / dpi + 10);
        // The right edge follows from the placed left edge, so aligning moves the symbol without
        // changing its width.
        left = placeHorizontally(left, right, wu, settings.alignment, dpi);
        right = left + wu;
        const auto f2 = requiredFontForSpace(settings.font, (m.lengthDots * 72.0 / dpi) / n, 12);
        p.font = textFontFor(f2, face);
        // Under a symbol too narrow for any font the line would be unreadable: it is left out.
        p.showText = block.showText && f2.has_value();
        // The symbol needs the readable line plus the bars, whose height is the item's font size:
        // 12 and 36 points make 48. In a box 100 points high about 52 remain, and bottom
        // formatting moves the symbol down by all of it, middle by half. A box no higher than the
        // need is filled completely, which makes the bars shorter.
        const double need = (p.showText ? p.font.height : 0) + settings.font.pointSizeF();
        if (H > need) {
            bottom = static_cast<std::int32_t>(top + need * k - 10);
            std::int32_t d = 0;
            if (settings.formatting & TRBarcodeFormatBottom)
                d = static_cast<std::int32_t>(Hu - (bottom - top));
            else if (settings.formatting & TRBarcodeFormatMiddle)
                d = static_cast<std::int32_t>((Hu - (bottom - top)) / 2);
            top += d;
            bottom += d;
        }
    } else {
        // A two-dimensional symbol brings its own width and height, so the box only positions it
        // and the font size plays no part.
        const MatrixMeasure m = generator().measure2D({left, top, right, bottom}, matrixBlock(settings), false, dpi, dpi);
        p.error = m.error;
        const std::int32_t wu = m.lengthUnits + 10;
        left = placeHorizontally(left, right, wu, settings.alignment, dpi);
        right = left + wu;
        const std::int32_t hu = m.heightUnits + 10;
        const double spare = double(bottom - top) - hu;
        if (settings.formatting & TRBarcodeFormatBottom)
            top = snapUnits(top + spare, dpi);
        else if (settings.formatting & TRBarcodeFormatMiddle)
            top = snapUnits(top + spare / 2, dpi);
        bottom = top + hu;
    }
    p.rect = {left, top, right, bottom};
    // The comparisons are strict. A symbol that fills the whole height still passes, because its
    // bottom edge was set 10 units inside the box.
    const bool fits = right - left > 10 && bottom - top > 10 && W * k > right - left && Hu > bottom - top;
    if (p.error == ErrorNone && fits)
        p.kind = TRBarcodePlacement::Symbol;
    else if (p.error == ErrorNone && settings.encodingError == ErrorNone)
        p.kind = TRBarcodePlacement::PlaceholderNotched;
    return p;
}

void paintBarcodeDrawing(QPainter& painter, const Drawing& drawing, int dpi, bool printing)
{
    painter.save();
    // From here one painter unit is one device dot. At 300 dots per inch the scale is 0.24, which
    // takes the generator's dot positions back to points.
    painter.scale(72.0 / dpi, 72.0 / dpi);
    // Smoothing is for the screen only; on paper it would put grey edges on bars that have to end
    // exactly on a dot.
    painter.setRenderHint(QPainter::Antialiasing, !printing);
    painter.setRenderHint(QPainter::TextAntialiasing, !printing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const auto& b : drawing.bars)
        painter.fillRect(QRect(b.x, b.y, b.width, b.height), Qt::black);
    for (const auto& h : drawing.hexagons) {
        // The hexagon stands on a corner: r reaches to the top and bottom corners and dx to the
        // upright sides. A diameter of 10 gives r = 5 and dx of about 4.33.
        const double r = h.diameter / 2, dx = r * std::sqrt(3.0) / 2;
        const QPointF points[6] = {{h.x, h.y - r},      {h.x + dx, h.y - r / 2}, {h.x + dx, h.y + r / 2},
                                   {h.x, h.y + r},      {h.x - dx, h.y + r / 2}, {h.x - dx, h.y - r / 2}};
        painter.drawPolygon(points, 6);
    }
    // Rings are stroked, not filled, so the brush has to be cleared first or each would become a
    // solid disc.
    painter.setBrush(Qt::NoBrush);
    for (const auto& ring : drawing.rings) {
        painter.setPen(QPen(Qt::black, ring.width));
        painter.drawEllipse(QPointF(ring.x, ring.y), ring.diameter / 2, ring.diameter / 2);
    }
    painter.setPen(Qt::black);
    for (const auto& line : drawing.text) {
        QFont font(QString::fromStdString(line.face));
        font.setPixelSize(100);
        // The face is measured at 100 pixels to find its line height per pixel of size. A height
        // of 120 gives 1.2, so a box 60 dots high gets a 50 pixel font. The lower limit of 1 is
        // there because Qt needs a pixel size above zero.
        const double perPixel = QFontMetricsF(font).height() / 100.0;
        font.setPixelSize(std::max(1, static_cast<int>(line.box.height / perPixel)));
        if (printing)
            font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        painter.drawText(QRect(line.box.x, line.box.y, line.box.width, line.box.height),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, QString::fromUtf8(line.text.c_str()));
    }
    painter.restore();
}

void drawBarcodePlaceholder(QPainter& painter, const TRBarcodeSettings& settings, bool notched)
{
    const fnd::Rect& rect = settings.textBounds;
    const QString caption = settings.isPostnetZIP5() ? fnd::localizedString("Localizable", "Barcode requires ZIP+4")
                                                     : fnd::localizedString("Localizable", "Barcode");
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    QPainterPath shape;
    if (!notched) {
        shape.addRect(QRectF(x, y, w, h));
    } else {
        // Each side gets five teeth, 4 points deep and a fifth of the height tall; a height of 50
        // gives teeth of 10. The path runs down the right side and back up the left, and both
        // sides slant the same way.
        const double s = h / 5;
        shape.moveTo(x + 4, y);
        shape.lineTo(x + w, y);
        for (int i = 1; i <= 5; ++i) {
            shape.lineTo(x + w - 4, y + i * s);
            if (i <= 4)
                shape.lineTo(x + w, y + i * s);
        }
        shape.lineTo(x + w - 4, y + h);
        shape.lineTo(x, y + h);
        for (int j = 0; j <= 4; ++j) {
            shape.lineTo(x + 4, y + (4 - j) * s);
            if (j <= 3)
                shape.lineTo(x, y + (4 - j) * s);
        }
        shape.lineTo(x + 4, y);
        shape.closeSubpath();
    }
    painter.save();
    const QColor stroke = QColor::fromRgbF(1, 0.15f, 0.15f, 0.5f);
    painter.setBrush(QColor::fromRgbF(1, 0.35f, 0.35f, 0.5f));
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);

    // The caption sits at the bottom of the shape. Where its ink would cross
    // the outline it is raised to a point above the bottom edge, and in a
    // shape too low for it (the POSTNET band of an address) made smaller, so
    // that it stays whole inside, a point clear of each edge.
    QFont font("Helvetica");
    font.setPointSizeF(10.5);
    QFontMetricsF metrics(font);
    QRectF ink = metrics.tightBoundingRect(caption); // from the baseline
    const double room = h - 2;
    QSizeF size = metrics.size(0, caption);
    double baseline = y + 1 + (h - size.height()) + metrics.ascent();
    if (baseline + ink.top() < y + 1 || baseline + ink.bottom() > y + h - 1) {
        if (ink.height() > room && room > 0) {
            // The size shrinks in the ratio of room to ink: in a shape 9 points high the room is
            // 7, and ink 10 high takes the font from 10.5 to 7.35 points. The metrics have to be
            // taken again, since the position below depends on them.
            font.setPointSizeF(font.pointSizeF() * room / ink.height());
            metrics = QFontMetricsF(font);
            ink = metrics.tightBoundingRect(caption);
            size = metrics.size(0, caption);
        }
        baseline = y + h - 1 - ink.bottom();
    }
    const double d = notched ? -8 : 0, e = notched ? 4 : 0;
    // Either shape ends up with a centred caption. With a width of 100 and text of 40, the notched
    // case gives (100 - 40 - 4 - 8) / 2 + 4 = 28, and 2 more make 30, the same as without notches.
    const QRectF box(x + 2 + ((w - size.width() - 4 + d) / 2 + e), baseline - metrics.ascent(), size.width(),
                     size.height());
    // The clip keeps a caption wider than the shape inside the outline. It narrows any clip
    // already set, and restore() takes it away again.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(stroke);
    painter.drawText(box, Qt::AlignHCenter, caption);
    painter.restore();
}

namespace {

LinearParameters linearBlockAsPlaced(const TRBarcodeSettings& settings, const TRBarcodePlacement& p)
{
    LinearParameters block = linearBlock(settings);
    // Placement may have dropped the readable line for lack of a font. Rendering has to follow
    // that decision, because the height of the rectangle was worked out without the line.
    block.showText = p.showText;
    return block;
}

} // namespace

void drawBarcode(QPainter& painter, const TRBarcodeSettings& settings, bool printing, int printDPI)
{
    // On screen the layout uses the selected printer's resolution, so that symbol widths and the
    // fit test come out as they would at that resolution in print.
    const int dpi = printing ? printDPI : screenBarcodeResolution();
    const TRBarcodePlacement p = placeBarcode(settings, dpi);
    if (p.kind == TRBarcodePlacement::Symbol) {
        const Drawing drawing = settings.is2D
            ? generator().render2D(p.rect, matrixBlock(settings), printing, dpi, dpi)
            : generator().render(p.rect, p.font, linearBlockAsPlaced(settings, p), printing, dpi, dpi);
        // A render error falls through to the placeholder. The kind is still Symbol then, so the
        // outline is the plain one.
        if (drawing.error == ErrorNone) {
            paintBarcodeDrawing(painter, drawing, dpi, printing);
            return;
        }
    }
    // The placeholder is for the screen only: nothing is printed for a symbol that cannot be drawn.
    if (printing)
        return;
    drawBarcodePlaceholder(painter, settings, p.kind == TRBarcodePlacement::PlaceholderNotched);
}
