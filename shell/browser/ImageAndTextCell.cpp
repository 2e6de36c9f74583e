/*
 * Draws a tree row as an icon strip followed by text. The two static frame functions hold the
 * geometry that both painting and editor placement use, so the edited text stays clear of the
 * icon. The image is fetched anew for each paint, size or editor request, and a row without one is
 * painted by the base class.
 */
#include "ImageAndTextCell.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <cmath>

namespace {
constexpr int kInset = 3;
}

ImageAndTextCell::ImageAndTextCell(QObject* parent) : QStyledItemDelegate(parent) {}

QImage ImageAndTextCell::imageFor(const QModelIndex& index) const
{
    // Once a callback is set, its answer is final: a null image from it means no icon, not the
    // fixed image.
    return _imageForIndex ? _imageForIndex(index) : _image;
}

QRect ImageAndTextCell::imageFrameForCellFrame(const QRect& cellFrame, const QImage& image)
{
    if (image.isNull())
        return {};
    // Sizes are in points: a 32-pixel image with a device pixel ratio of 2 takes 16.
    const QSize size = image.deviceIndependentSize().toSize();
    // An odd remainder rounds downwards on screen: a 16-point icon in a 21-point row starts 3
    // below the top.
    const int y = cellFrame.y() + int(std::ceil((cellFrame.height() - size.height()) / 2.0));
    return {QPoint(cellFrame.x() + kInset, y), size};
}

QRect ImageAndTextCell::textFrameForCellFrame(const QRect& cellFrame, const QImage& image)
{
    // Only the left edge moves: a cell at x 10, 100 wide, with a 16-point icon gives text at x 29,
    // 81 wide.
    return cellFrame.adjusted(kInset + (image.isNull() ? 0 : int(image.deviceIndependentSize().width())), 0, 0, 0);
}

void ImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QImage image = imageFor(index);
    if (image.isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's background and selection go under the icon's strip too;
    // the icon goes into the strip, the text into the rest.
    QStyleOptionViewItem textOption = option;
    initStyleOption(&textOption, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The panel is drawn across the full row before the icon, which it would otherwise cover; the
    // later control call gets only the text rectangle.
    QStyleOptionViewItem background = textOption;
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    background.icon = QIcon();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    painter->drawImage(imageFrameForCellFrame(option.rect, image), image);
    textOption.rect = textFrameForCellFrame(option.rect, image);
    style->drawControl(QStyle::CE_ItemViewItem, &textOption, painter, widget);
}

QSize ImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QImage image = imageFor(index);
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += kInset + (image.isNull() ? 0 : int(image.deviceIndependentSize().width()));
    if (!image.isNull())
        size.setHeight(std::max(size.height(), int(image.deviceIndependentSize().height())));
    return size;
}

void ImageAndTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // Overrides the geometry the base class has just set, so this has to come second.
    editor->setGeometry(textFrameForCellFrame(option.rect, imageFor(index)));
}
