// The floating button palette beside the single selected item: info, font,
// style and size buttons, their menus with the item's settings checked, and
// the font and size choice passed on as an attribute change.
#include "TRDocumentView.h"

#include "LocalizedStrings.h"
#include "TRLabelItem.h"
#include "TRTextItem.h"

#include <QAction>
#include <QFontDatabase>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kButtonSide = 20;
constexpr int kStyleTag = 1;
constexpr int kFontTag = 2;
constexpr int kSizeTag = 3;
// Bold, Italic, Underline, the separator and the section title take indexes 0 to 4 of the font
// menu; families start at 5. Adding an entry ahead of them means raising this.
constexpr int kFixedFontItems = 5;

QToolButton* makeButton(QWidget* palette, const QString& text, int tag)
{
    auto* button = new QToolButton(palette);
    button->setText(text);
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setProperty("tag", tag);
    // Keeps the keyboard focus where it is when a button is pressed.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QAction* addCheckable(QMenu* menu, const QString& title)
{
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    return action;
}

void clearChecks(QMenu* menu)
{
    for (QAction* action : menu->actions())
        action->setChecked(false);
}

} // namespace

// Creates the palette and its three menus once; later calls only move the palette, tick entries
// and open menus. The Qt parents own everything made here.
void TRDocumentView::buildPalette()
{
    _buttonView = new QWidget(this);
    _buttonView->setObjectName(QStringLiteral("buttonPalette"));
    auto* layout = new QVBoxLayout(_buttonView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _infoButton = makeButton(_buttonView, QStringLiteral("i"), 0);
    _fontButton = makeButton(_buttonView, QStringLiteral("F"), kFontTag);
    _styleButton = makeButton(_buttonView, QStringLiteral("S"), kStyleTag);
    _sizeButton = makeButton(_buttonView, QStringLiteral("#"), kSizeTag);
    for (QToolButton* button : {_infoButton, _fontButton, _styleButton, _sizeButton})
        layout->addWidget(button);
    // Takes up the space of hidden buttons, so the remaining ones stay packed at the top.
    layout->addStretch();
    _buttonViewSize = QSize(kButtonSide, 4 * kButtonSide);
    _buttonView->resize(_buttonViewSize);
    // Hidden explicitly, or it would appear together with the view.
    _buttonView->hide();

    connect(_infoButton, &QToolButton::clicked, this, [this] { editItem(); });
    // The menus open on the press.
    for (QToolButton* button : {_fontButton, _styleButton, _sizeButton})
        connect(button, &QToolButton::pressed, this, [this, button] { menuButtonClicked(button); });

    _styleMenu = new QMenu(this);
    // prepareMenuForButtonTag ticks these entries by position: alignments at 0 to 2, the separator
    // at 3, vertical placement at 4 to 6. Their order must not change without it.
    connect(addCheckable(_styleMenu, fnd::localizedString("TRDocumentView", "Align Left")), &QAction::triggered, this, [this] { alignLeft(); });
    connect(addCheckable(_styleMenu, fnd::localizedString("TRDocumentView", "Center")), &QAction::triggered, this, [this] { alignCenter(); });
    connect(addCheckable(_styleMenu, fnd::localizedString("TRDocumentView", "Align Right")), &QAction::triggered, this, [this] { alignRight(); });
    _styleMenu->addSeparator();
    connect(addCheckable(_styleMenu, fnd::localizedString("TRDocumentView", "Top")), &QAction::triggered, this, [this] { alignTop(); });
    connect(addCheckable(_styleMenu, fnd::localizedString("TRDocumentView", "Middle")), &QAction::triggered, this, [this] { alignMiddle(); });
    connect(addCheckable(_styleMenu, fnd::localizedString("TRDocumentView", "Bottom")), &QAction::triggered, this, [this] { alignBottom(); });

    _fontMenu = new QMenu(this);
    QAction* bold = addCheckable(_fontMenu, fnd::localizedString("TRDocumentView", "Bold"));
    connect(bold, &QAction::triggered, this, [this, bold] { addFontTrait(TRBoldFontMask, !bold->isChecked()); });
    QAction* italic = addCheckable(_fontMenu, fnd::localizedString("TRDocumentView", "Italic"));
    connect(italic, &QAction::triggered, this, [this, italic] { addFontTrait(TRItalicFontMask, !italic->isChecked()); });
    connect(addCheckable(_fontMenu, fnd::localizedString("TRDocumentView", "Underline")), &QAction::triggered, this, [this] { underline(); });
    _fontMenu->addSeparator();
    _fontMenu->addSection(fnd::localizedString("TRDocumentView", "Font"));
    // Read once, when the palette is built, so the menu lists the families known at that moment.
    QStringList families = QFontDatabase::families();
    std::sort(families.begin(), families.end());
    for (const QString& family : families) {
        // The title doubles as the value: menuChoiceChangeFont reads the family back from the
        // action's text, and the sizes below work the same way.
        QAction* action = addCheckable(_fontMenu, family);
        connect(action, &QAction::triggered, this, [this, action] { menuChoiceChangeFont(action); });
    }

    _sizeMenu = new QMenu(this);
    for (int size : {8, 9, 10, 11, 12, 13, 14, 18, 24, 36, 48, 64, 72})
        addCheckable(_sizeMenu, QString::number(size));
    for (QAction* action : _sizeMenu->actions())
        connect(action, &QAction::triggered, this, [this, action] { menuChoiceChangeFont(action); });
}

// Asks for hidden rather than visible, so the palette still counts as shown while the view's
// window is not on screen.
bool TRDocumentView::buttonPaletteShown() const
{
    return _buttonView && !_buttonView->isHidden();
}

// Counts buttons from the top, which is not the tag: the font button is number 1 with tag 2, the
// style button number 2 with tag 1.
QToolButton* TRDocumentView::paletteButton(int number) const
{
    switch (number) {
    case 0: return _infoButton;
    case 1: return _fontButton;
    case 2: return _styleButton;
    case 3: return _sizeButton;
    default: return nullptr;
    }
}

void TRDocumentView::showButtonPalette()
{
    if (buttonPaletteShown())
        return;
    // Placed before it is shown, because the palette does not follow the item while hidden unless
    // this is called.
    updateButtonPalette();
    _buttonView->show();
    _buttonView->raise();
}

void TRDocumentView::hideButtonPalette()
{
    if (buttonPaletteShown()) {
        update(_buttonView->geometry());
        _buttonView->hide();
    }
}

void TRDocumentView::updateButtonPalette()
{
    // With none or several items selected there is no single item to sit beside, so the palette
    // stays as it is. The flag stops a nested call while the geometry and buttons are changing.
    if (_selectedLabelItems.size() != 1 || _updatingPalette || !_buttonView)
        return;
    _updatingPalette = true;
    const TRLabelItem& item = *_selectedLabelItems.front();
    const fnd::Rect& b = item.bounds();
    // Marks the old place for repainting before the palette moves away.
    update(_buttonView->geometry());
    // Four screen points right of the item, level with its top, at its screen size at any zoom.
    QPointF corner = widgetPointFromCanvas({b.origin.x + b.size.width, b.origin.y});
    // The corner is rounded before the gap is added: (128.4, 52.6) gives (132, 53). The size stays
    // fixed even when some buttons are hidden.
    _buttonView->setGeometry(QRect(QPoint(int(std::lround(corner.x())) + 4, int(std::lround(corner.y()))), _buttonViewSize));
    for (int number = 0; number < 4; ++number)
        paletteButton(number)->setVisible(item.needsButton(number));
    _buttonView->update();
    _updatingPalette = false;
}

// Refreshes the ticks to match the first selected item just before a menu opens. An item that is
// not text, or a text without a font in the font and size menus, gets its menu with nothing
// ticked.
QMenu* TRDocumentView::prepareMenuForButtonTag(int tag)
{
    auto* text = _selectedLabelItems.empty() ? nullptr : dynamic_cast<TRTextItem*>(_selectedLabelItems.front().get());
    switch (tag) {
    case kStyleTag: {
        clearChecks(_styleMenu);
        if (!text)
            return _styleMenu;
        const QList<QAction*> items = _styleMenu->actions();
        const int alignment = text->alignment();
        // Any alignment other than left or centre ticks the right entry; likewise, anything but
        // top or middle ticks the bottom one below.
        items[alignment == TRTextAlignmentLeft ? 0 : alignment == TRTextAlignmentCenter ? 1 : 2]->setChecked(true);
        const int v = text->formatting() & TRTextFormattingVerticalMask;
        items[v == TRTextFormattingTop ? 4 : v == TRTextFormattingMiddle ? 5 : 6]->setChecked(true);
        return _styleMenu;
    }
    case kFontTag: {
        clearChecks(_fontMenu);
        if (!text || !text->font())
            return _fontMenu;
        const QString family = text->font()->family();
        // The index test keeps a family that shares its name with one of the fixed entries, such
        // as Bold, from ticking that entry.
        for (QAction* action : _fontMenu->actions())
            if (action->isCheckable() && action->text() == family && _fontMenu->actions().indexOf(action) >= kFixedFontItems)
                action->setChecked(true);
        return _fontMenu;
    }
    case kSizeTag: {
        clearChecks(_sizeMenu);
        if (!text || !text->font())
            return _sizeMenu;
        // Rounded to a whole number to match the titles: 11.6 points ticks 12, while 15 ticks
        // nothing because the menu has no such size.
        const QString title = QString::number(std::lround(text->font()->pointSizeF()));
        for (QAction* action : _sizeMenu->actions())
            if (action->text() == title)
                action->setChecked(true);
        return _sizeMenu;
    }
    default:
        return nullptr;
    }
}

void TRDocumentView::menuButtonClicked(QToolButton* button)
{
    if (!button)
        return;
    QMenu* menu = prepareMenuForButtonTag(button->property("tag").toInt());
    // Returns at once without waiting for a choice, which arrives later through the action's
    // triggered signal. The menu starts 17 pixels down, overlapping the bottom of the 20 pixel
    // button.
    if (menu)
        menu->popup(button->mapToGlobal(QPoint(0, 17)));
}

void TRDocumentView::menuChoiceChangeFont(QAction* item)
{
    // Both are reset first, so one choice never carries along the previous one: picking a size
    // leaves the family empty, and convertAttributes then leaves the family alone.
    _newFontFamily.clear();
    _newFontSize = 0;
    if (!item)
        return;
    if (_fontMenu->actions().contains(item))
        _newFontFamily = item->text();
    else if (_sizeMenu->actions().contains(item))
        _newFontSize = int(item->text().toDouble());
    changeAttributes(); // to the in-place editor while a text is edited, else to the selection
}

// Applies the pending choice to one set of attributes. With 18 picked, only the point size changes
// and each font keeps its own family. Attributes without a font come back unchanged.
TextAttributes TRDocumentView::convertAttributes(const TextAttributes& attributes) const
{
    TextAttributes converted = attributes;
    if (converted.font) {
        if (!_newFontFamily.isEmpty())
            converted.font->setFamily(_newFontFamily);
        if (_newFontSize > 0)
            converted.font->setPointSizeF(_newFontSize);
    }
    return converted;
}
