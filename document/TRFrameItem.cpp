/*
 * Keeps a rectangular frame's type, style, line width and four edge flags, and draws it with the
 * helpers from TRFrameDrawing. A new item reads its starting values from the user defaults, while
 * a decoded one starts blank and is filled through its setters. Those setters also register undo,
 * store the value as a default and report the change, so changes to the frame should go through
 * them.
 */
#include "TRFrameItem.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "TRView.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QPainter>

namespace {

// The archive keys, by edge.
const char* const kVisibleArchiveKey[4] = { "trItemLeftVisible", "trItemTopVisible", "trItemRightVisible",
                                            "trItemBottomVisible" };

QString frameDefaultsKey(const QString& suffix)
{
    return QStringLiteral("TRFrameItem") + suffix;
}

} // namespace

void TRFrameItem::registerDefaults()
{
    // These are fallbacks for keys with no stored value. The width and the edge flags are given as
    // strings and read back through floatForKey and boolForKey.
    QMap<QString, QVariant> values = {
        { frameDefaultsKey(kItemDefaultType), 0 },
        { frameDefaultsKey(kItemDefaultStyle), 1 },
        { frameDefaultsKey(kItemDefaultWidth), QStringLiteral("0.9") },
    };
    for (const QString& suffix : kItemDefaultVisible)
        values.insert(frameDefaultsKey(suffix), QStringLiteral("YES"));
    fnd::UserDefaults::standard().registerDefaults(values);
}

TRFrameItem::TRFrameItem() : TRFrameItem(fnd::makeRect(10, 10, 100, 100)) {}

TRFrameItem::TRFrameItem(const fnd::Rect& bounds) : TRFrameItem(bounds, QStringLiteral("TRFrameItem")) {}

TRFrameItem::TRFrameItem(const fnd::Rect& bounds, const QString& defaultsClassName) : TRLabelItem(bounds)
{
    readDefaults(defaultsClassName);
}

TRFrameItem::TRFrameItem(DecodingTag tag)
    : TRLabelItem(tag), _frameType(0), _frameStyle(0), _lineWidth(0), _edgeVisible{ false, false, false, false }
{
    // A decoded item starts from nothing: the decoder's setters fill it.
    registerDefaults();
}

void TRFrameItem::readDefaults(const QString& defaultsClassName)
{
    // Registered on every use: the store may have been replaced since the last.
    registerDefaults();
    const fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    _frameType = defaults.integerForKey(defaultsClassName + kItemDefaultType);
    _frameStyle = defaults.integerForKey(defaultsClassName + kItemDefaultStyle);
    _lineWidth = defaults.floatForKey(defaultsClassName + kItemDefaultWidth);
    for (int edge = 0; edge < 4; ++edge)
        _edgeVisible[size_t(edge)] = defaults.boolForKey(defaultsClassName + kItemDefaultVisible[edge]);
}

// The range test comes first, so a bad edge number never indexes the array and simply counts as
// hidden.
bool TRFrameItem::frameVisibleForEdge(int edge) const
{
    return edge >= 0 && edge <= TRFrameEdgeBottom && _edgeVisible[size_t(edge)];
}

// Undo calls this same setter, which registers the opposite change in turn. The old value is
// captured before the assignment, and the stored default gives the next new frame this type.
void TRFrameItem::setFrameType(int type)
{
    registerUndo(this, [old = _frameType](TRFrameItem& item) { item.setFrameType(old); });
    fnd::UserDefaults::standard().setInteger(frameDefaultsKey(kItemDefaultType), type);
    _frameType = type;
    didChange();
}

void TRFrameItem::setFrameStyle(int style)
{
    registerUndo(this, [old = _frameStyle](TRFrameItem& item) { item.setFrameStyle(old); });
    fnd::UserDefaults::standard().setInteger(frameDefaultsKey(kItemDefaultStyle), style);
    _frameStyle = style;
    didChange();
}

// The width is not checked here: zero or less is kept as it is, and TRFramePen draws it as the
// thinnest line.
void TRFrameItem::setFrameLineWidth(float width)
{
    registerUndo(this, [old = _lineWidth](TRFrameItem& item) { item.setFrameLineWidth(old); });
    fnd::UserDefaults::standard().setFloat(frameDefaultsKey(kItemDefaultWidth), width);
    _lineWidth = width;
    didChange();
}

void TRFrameItem::setFrameVisible(bool visible, int edge)
{
    // An unchanged edge returns early and leaves no undo step. Past this test the old value must
    // be the opposite of the new one, which is why undo can use !visible.
    if (edge < 0 || edge > TRFrameEdgeBottom || _edgeVisible[size_t(edge)] == visible)
        return;
    registerUndo(this, [old = !visible, edge](TRFrameItem& item) { item.setFrameVisible(old, edge); });
    fnd::UserDefaults::standard().setBool(frameDefaultsKey(kItemDefaultVisible[edge]), visible);
    _edgeVisible[size_t(edge)] = visible;
    didChange();
}

// Goes edge by edge, so only the edges that really change register undo and notify.
void TRFrameItem::setFrameVisible(bool visible)
{
    for (int edge = TRFrameEdgeLeft; edge <= TRFrameEdgeBottom; ++edge)
        setFrameVisible(visible, edge);
}

void TRFrameItem::drawInView(TRView& view, bool selected)
{
    // A double frame gives two rectangles. For bounds at 10,10 sized 100 by 100 and a width of 2,
    // the outer one is inset by 1 to 11,11 sized 98, and the inner by 4 more to 15,15 sized 90.
    for (const fnd::Rect& rect : TRFrameRects(bounds(), _frameType, _lineWidth))
        drawRectInView(rect, view);
    if (selected)
        drawBoundsInView(view, true);
}

void TRFrameItem::drawRectInView(const fnd::Rect& rect, TRView& view)
{
    QPainter* painter = view.painter();
    if (!painter)
        return;
    // Save and restore keep this pen and brush from carrying over to whatever is painted next.
    painter->save();
    painter->setPen(TRFramePen(_frameStyle, _lineWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(TRFramePath(rect, _edgeVisible));
    painter->restore();
}

void TRFrameItem::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    // The base class writes its own part first. The keys here must match those in initWithCoder,
    // or a saved frame loses that setting.
    TRLabelItem::encodeWithCoder(coder);
    coder.encodeInt32(_frameType, "trItemFrameType");
    coder.encodeInt32(_frameStyle, "trItemFrameStyle");
    coder.encodeFloat(_lineWidth, "trItemFrameLineWidth");
    for (int edge = 0; edge < 4; ++edge)
        coder.encodeBool(_edgeVisible[size_t(edge)], kVisibleArchiveKey[edge]);
}

void TRFrameItem::initWithCoder(fnd::KeyedUnarchiver& coder)
{
    TRLabelItem::initWithCoder(coder);
    setFrameType(coder.decodeInt32ForKey("trItemFrameType"));
    setFrameStyle(coder.decodeInt32ForKey("trItemFrameStyle"));
    setFrameLineWidth(coder.decodeFloatForKey("trItemFrameLineWidth"));
    // An item built with the decoding tag has its edges hidden, so only the edges stored as
    // visible change anything here.
    for (int edge = 0; edge < 4; ++edge)
        setFrameVisible(coder.decodeBoolForKey(kVisibleArchiveKey[edge]), edge);
}
