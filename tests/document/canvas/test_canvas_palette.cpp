// The floating button palette: place at every zoom, buttons per item kind,
// when it shows, and the checks of its menus.
#include "CanvasTestSupport.h"

#include "TRBarcodeItem.h"
#include "TRFrameItem.h"
#include "TRTextItem.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {

class CanvasPaletteZoomTest : public CanvasTest, public ::testing::WithParamInterface<float> {};

TEST_P(CanvasPaletteZoomTest, PaletteStandsBesideTheItemAtItsScreenSize)
{
    view->setScalePercent(GetParam());
    // The box spans 40 to 100 across and 20 to 50 down, so {70, 35} is its middle and {100, 20}
    // its top right corner, the point the palette hangs on.
    auto a = addBox(40, 20, 60, 30);
    click({70, 35});
    ASSERT_TRUE(view->buttonPaletteShown());
    const QRect palette = view->buttonPalette()->geometry();
    const QPointF corner = view->widgetPointFromCanvas({100, 20});
    // The gap of 4 is added after the conversion to widget pixels, so it stays 4 at every zoom,
    // like the 20 by 80 size below; only the corner depends on the scale.
    EXPECT_EQ(palette.topLeft(), QPoint(int(std::lround(corner.x())) + 4, int(std::lround(corner.y()))));
    EXPECT_EQ(palette.size(), QSize(20, 80));

    drag({70, 35}, {80, 45}); // it follows the item
    const QPointF moved = view->widgetPointFromCanvas({110, 30});
    EXPECT_EQ(view->buttonPalette()->geometry().topLeft(), QPoint(int(std::lround(moved.x())) + 4, int(std::lround(moved.y()))));
}

INSTANTIATE_TEST_SUITE_P(Zooms, CanvasPaletteZoomTest, ::testing::Values(50.0f, 100.0f, 400.0f));

TEST_F(CanvasTest, PaletteHidesForASecondItemAndComesBackOnlyAfterANewSingleSelection)
{
    auto a = addBox(10, 10, 30, 30);
    auto b = addBox(100, 10, 30, 30);
    click({20, 20});
    EXPECT_TRUE(view->buttonPaletteShown());
    click({110, 20}, Qt::ShiftModifier);
    EXPECT_FALSE(view->buttonPaletteShown());
    // The second shift-click takes the box out of the selection again. Being down to one item is
    // not enough to show the palette; an item has to be selected afresh.
    click({110, 20}, Qt::ShiftModifier); // back to one selected item
    EXPECT_EQ(view->selectedLabelItems().size(), 1u);
    EXPECT_FALSE(view->buttonPaletteShown());
    // Neither box reaches {200, 100}, so this clears the selection and the next click selects from
    // nothing.
    click({200, 100});
    click({20, 20});
    EXPECT_TRUE(view->buttonPaletteShown());
}

TEST_F(CanvasTest, PaletteButtonsFollowTheItemKind)
{
    auto text = std::make_shared<TRTextItem>(fnd::makeRect(0, 0, 50, 20));
    auto frame = std::make_shared<TRFrameItem>(fnd::makeRect(60, 0, 50, 20));
    addItems(text, frame);
    auto visible = [&] {
        std::vector<bool> shown;
        // isHidden tells whether the button itself was hidden, while isVisible would also depend
        // on its parents being on the screen.
        for (int i = 0; i < 4; ++i)
            shown.push_back(!view->paletteButton(i)->isHidden());
        return shown;
    };
    view->selectLabelItem(text);
    EXPECT_EQ(visible(), (std::vector<bool>{true, true, true, true}));
    // selectLabelItem adds to the selection, so without this the text and the frame would both be
    // selected.
    view->clearSelection();
    view->selectLabelItem(frame);
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, false, false}));
}

// Positions count every action, separators included, so the numbers expected below shift when a
// menu gains an entry ahead of them.
std::vector<int> checkedIndexes(QMenu* menu)
{
    std::vector<int> indexes;
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->isChecked())
            indexes.push_back(i);
    return indexes;
}

TEST_F(CanvasTest, PaletteMenusCheckTheItemsSettings)
{
    auto text = std::make_shared<TRTextItem>(fnd::makeRect(0, 0, 80, 30));
    text->setDocument(document.get());
    document->insertLabelItem(text, 0);
    view->selectLabelItem(text);

    text->setAlignment(TRTextAlignmentCenter);
    // The vertical setting is a field of bits: the old value is cleared first so that it can't mix
    // with the new one, and the other formatting bits stay.
    text->setFormatting((text->formatting() & ~TRTextFormattingVerticalMask) | TRTextFormattingBottom);
    EXPECT_EQ(checkedIndexes(view->prepareMenuForButtonTag(1)), (std::vector<int>{1, 6}));
    text->setAlignment(TRTextAlignmentLeft);
    text->setFormatting(text->formatting() & ~TRTextFormattingVerticalMask);
    EXPECT_EQ(checkedIndexes(view->prepareMenuForButtonTag(1)), (std::vector<int>{0, 6}));

    // Halves round up: 12.5 checks 13, where rounding to even would give 12, and 11.5 checks 12,
    // where cutting off would give 11.
    struct {
        double size;
        const char* checked;
    } sizes[] = {{12.5, "13"}, {11.5, "12"}, {12.0, "12"}};
    for (const auto& row : sizes) {
        QFont font = text->font().value_or(QFont());
        font.setPointSizeF(row.size);
        text->setFont(font);
        const std::vector<int> checked = checkedIndexes(view->prepareMenuForButtonTag(3));
        ASSERT_EQ(checked.size(), 1u) << row.size;
        EXPECT_EQ(view->sizeMenu()->actions()[checked[0]]->text(), row.checked) << row.size;
    }

    text->setFont(QFont("DejaVu Sans", 12));
    const QString family = text->font()->family();
    const std::vector<int> fonts = checkedIndexes(view->prepareMenuForButtonTag(2));
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(view->fontMenu()->actions()[fonts[0]]->text(), family);
    EXPECT_EQ(view->prepareMenuForButtonTag(7), nullptr);
}

TEST_F(CanvasTest, SizeChoiceAfterAFamilyChoiceAppliesOnlyTheSize)
{
    auto text = std::make_shared<TRTextItem>(fnd::makeRect(0, 0, 80, 30));
    text->setDocument(document.get());
    document->insertLabelItem(text, 0);
    view->selectLabelItem(text);
    const QString family = text->font()->family();
    QAction* otherFamily = nullptr;
    // The first five entries are skipped, and as the loop doesn't stop at a match, the last other
    // family in the menu is taken.
    for (QAction* action : view->fontMenu()->actions().mid(5))
        if (action->text() != family)
            otherFamily = action;
    ASSERT_NE(otherFamily, nullptr);
    view->menuChoiceChangeFont(otherFamily);
    EXPECT_EQ(text->font()->family(), otherFamily->text());

    QAction* size18 = nullptr;
    for (QAction* action : view->sizeMenu()->actions())
        if (action->text() == "18")
            size18 = action;
    ASSERT_NE(size18, nullptr);
    TextAttributes attributes;
    // These attributes still have the old family, so converting them after the size choice shows
    // whether the earlier family choice leaks in: 9 points must become 18 while the family stays.
    attributes.font = QFont(family, 9);
    view->menuChoiceChangeFont(size18);
    const TextAttributes converted = view->convertAttributes(attributes);
    EXPECT_EQ(converted.font->family(), family) << "the family choice is forgotten";
    EXPECT_EQ(converted.font->pointSizeF(), 18);
    EXPECT_EQ(text->font()->pointSizeF(), 18);
}

TEST_F(CanvasTest, SizeChoiceWhileEditingInPlaceGoesToTheEditorOnce)
{
    auto edited = std::make_shared<TRTextItem>(fnd::makeRect(10, 10, 80, 30));
    auto other = std::make_shared<TRTextItem>(fnd::makeRect(120, 10, 80, 30));
    for (const auto& item : {edited, other}) {
        item->setDocument(document.get());
        item->setContents(QStringLiteral("Hello"));
        item->setFont(QFont("DejaVu Sans", 9));
        document->insertLabelItem(item, 0);
    }
    // Both items are selected before editing starts, so a size applied to the whole selection
    // would also reach the other one.
    view->selectLabelItem(other);
    view->selectLabelItem(edited);
    view->startEditingLabelItem(edited, nullptr);
    ASSERT_EQ(view->editingLabelItem(), edited.get());
    for (QAction* action : view->sizeMenu()->actions())
        if (action->text() == "24")
            view->menuChoiceChangeFont(action);
    EXPECT_EQ(edited->contents().attributesAt(0).font->pointSizeF(), 24);
    EXPECT_EQ(other->font()->pointSizeF(), 9) << "the other selected item keeps its size";

    // An even number of toggles would end at the starting value, so one call for each of the two
    // selected items would fail the comparison below.
    const bool underlined = edited->isUnderlined();
    view->underline();
    EXPECT_NE(edited->isUnderlined(), underlined) << "one toggle, not one per selected item";
    view->endEditing();
}

} // namespace
