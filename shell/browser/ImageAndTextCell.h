// The folder browser's row: an icon 3 points in from the left, vertically
// centred, and the name after it. Editing and selecting use the text part only.
#pragma once

#include <QImage>
#include <QStyledItemDelegate>

#include <functional>

class ImageAndTextCell : public QStyledItemDelegate {
public:
    // Asked for the row's image just before the row is drawn.
    using ImageForIndex = std::function<QImage(const QModelIndex& index)>;

    explicit ImageAndTextCell(QObject* parent = nullptr);

    void setImageForIndex(ImageForIndex imageForIndex) { _imageForIndex = std::move(imageForIndex); }
    void setImage(const QImage& image) { _image = image; }
    const QImage& image() const { return _image; }

    // The icon's rectangle in a cell; empty without an image.
    static QRect imageFrameForCellFrame(const QRect& cellFrame, const QImage& image);
    // The cell less the strip that holds the icon.
    static QRect textFrameForCellFrame(const QRect& cellFrame, const QImage& image);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QImage imageFor(const QModelIndex& index) const;

    QImage _image;
    ImageForIndex _imageForIndex;
};
