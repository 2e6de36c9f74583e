/*
 * Checks label views together with the text editor they host: typing in place, zoom and shrink
 * scale, attribute changes on a selection, and the centring and caption arithmetic of the clip
 * views. The fixture puts text items into both a document and a canvas. Starting to edit hands the
 * item and its editor widget to the canvas, and ending the edit through that same canvas clears
 * them again. Meanwhile the editor works on the item's own text document, so the tests can change
 * text through the widget or the item and read the result from contents().
 */
#include "DocumentTestSupport.h"

#include "SCCenteringClipView.h"
#include "TRDocument.h"
#include "TRLabelView.h"
#include "TRTextEditor.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QTest>

namespace {

// A canvas that keeps track of the item it edits.
class EditingView : public TRLabelView {
public:
    TRLabelItem* editingLabelItem() const override { return _item; }
    void setEditingLabelItem(TRLabelItem* item, QWidget* editor) override
    {
        // Starting an edit stores the pair here and ending it stores null. Neither pointer is
        // owned.
        _item = item;
        _editor = editor;
    }
    QWidget* editorView() const override { return _editor; }

private:
    TRLabelItem* _item = nullptr;
    QWidget* _editor = nullptr;
};

class LabelViews : public DocumentTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first. The default font is fixed before items are made, and the
        // text editor has to be installed before a test starts editing.
        DocumentTest::SetUp();
        fnd::UserDefaults::standard().setString("TRTextItemDefaultFont", "DejaVu Sans");
        TRInstallTextEditor();
        view.resize(300, 200);
        view.show();
    }

    std::shared_ptr<TRTextItem> addText(const QString& text, fnd::Rect bounds)
    {
        auto item = std::make_shared<TRTextItem>(bounds);
        doc.insertLabelItem(item, 0);
        // The text is set after the insertion, so it may register undo as well. Closing the
        // automatic group and then clearing the manager drops both, and a test begins with nothing
        // to undo.
        item->setContents(text);
        view.addLabelItem(item);
        doc.undoManager().endAutomaticGroup();
        doc.undoManager().removeAllActions();
        return item;
    }

    // Declared before the view, so the view is destroyed first, while the document still exists.
    TRDocument doc{{4, 3}, {0, 0}, 0};
    EditingView view;
};

int inkIn(const QImage& image, const QRect& area)
{
    // QRect's bottom() and right() are inclusive, hence the <= in the loops. An area wholly
    // outside the image gives an empty rectangle and a count of 0.
    const QRect r = area.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

} // namespace

TEST_F(LabelViews, InPlaceEditingIsOneUndoStep)
{
    auto item = addText(QStringLiteral("old text"), fnd::makeRect(10, 10, 150, 40));
    item->startEditingWithEvent(nullptr, view);
    TRTextView* editor = TRTextEditorFor(*item);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(item->isBeingEdited());
    EXPECT_EQ(view.editingLabelItem(), item.get());
    EXPECT_EQ(editor->document(), item->contents().document()); // the editor shows the item's own text
    // The typed words replace the old text instead of joining it, so the whole text must be
    // selected when editing starts.
    QTest::keyClicks(editor, "New words");
    EXPECT_EQ(item->contents().string(), QStringLiteral("New words"));
    item->endEditingInView(view);
    EXPECT_FALSE(item->isBeingEdited());
    EXPECT_EQ(view.editingLabelItem(), nullptr);
    EXPECT_FALSE(TRTextEditorFor(*item));
    // Closes the group that holds the edit, so that undo() has a finished step to take back.
    doc.undoManager().endAutomaticGroup();

    doc.undoManager().undo();
    EXPECT_EQ(item->contents().string(), QStringLiteral("old text"));
    // Nine key presses and the replaced text went back in one undo, with no step left over.
    EXPECT_FALSE(doc.undoManager().canUndo());
    doc.undoManager().redo();
    EXPECT_EQ(item->contents().string(), QStringLiteral("New words"));
    // Editing an item's text must not alter the stored default font.
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("TRTextItemDefaultFont"), QStringLiteral("DejaVu Sans"));
}

TEST_F(LabelViews, TwoItemsEditedAtOnceUseTwoEditors)
{
    auto a = addText(QStringLiteral("a"), fnd::makeRect(0, 0, 100, 30));
    auto b = addText(QStringLiteral("b"), fnd::makeRect(0, 50, 100, 30));
    // addText() put b into the fixture's view, yet b is edited in this one: what counts for ending
    // the edit is the view passed at the start. As this view is local, the edit has to end before
    // the test returns.
    EditingView other;
    other.resize(300, 200);
    a->startEditingWithEvent(nullptr, view);
    b->startEditingWithEvent(nullptr, other);
    ASSERT_TRUE(TRTextEditorFor(*a) && TRTextEditorFor(*b));
    EXPECT_NE(TRTextEditorFor(*a), TRTextEditorFor(*b));
    b->endEditingInView(view); // not the view editing it: ignored
    EXPECT_TRUE(b->isBeingEdited());
    b->endEditingInView(other);
    a->endEditingInView(view);
    EXPECT_FALSE(a->isBeingEdited() || b->isBeingEdited());
}

TEST_F(LabelViews, ViewDrawsItemsAndZooms)
{
    addText(QStringLiteral("Ink"), fnd::makeRect(10, 10, 80, 30));
    QImage image = view.grab().toImage();
    EXPECT_GT(inkIn(image, QRect(10, 10, 80, 30)), 20);
    // An area well away from the item, to show that the dark pixels counted above come from its
    // text and not from the background.
    EXPECT_EQ(inkIn(image, QRect(120, 60, 150, 120)), 0);

    setScalePercent(view, 200);
    EXPECT_FLOAT_EQ(scalePercent(view), 200);
    resetScaling(view);
    EXPECT_FLOAT_EQ(scalePercent(view), 100);
}

TEST(CenteringClipView, CentresASmallerDocumentAndConstrainsScrolling)
{
    const fnd::Rect doc = fnd::makeRect(0, 0, 300, 800);
    const fnd::Rect clip = fnd::makeRect(0, 0, 600, 400);
    // The document is 300 narrower than the clip, so half of that, 150, goes on either side and
    // the origin turns negative. In height it is larger than the clip, so it starts at 0.
    EXPECT_EQ(SCCenteringClipView::centeredScrollPoint(doc, clip), (fnd::Point{-150, 0}));
    // The x asked for is dropped in favour of the centred -150, since there is nothing to scroll
    // sideways. The y of 900 stops at 800 - 400 = 400.
    EXPECT_EQ(SCCenteringClipView::constrainedScrollPoint({40, 900}, doc, clip), (fnd::Point{-150, 400}));
    EXPECT_EQ(SCCenteringClipView::constrainedScrollPoint({40, -20}, doc, clip), (fnd::Point{-150, 0}));

    SCCenteringClipView view;
    view.resize(600, 400);
    auto* page = new QWidget;
    page->resize(300, 800);
    view.setDocumentView(page);
    EXPECT_EQ(view.bounds().origin, (fnd::Point{-150, 0}));
    // The page sits at the negated scroll origin.
    EXPECT_EQ(page->pos(), QPoint(150, 0));
    EXPECT_TRUE(view.needsVerticalScroller());
    EXPECT_FALSE(view.needsHorizontalScroller());
}

TEST(DocumentClipView, SizeCaptionInInchesAndMillimetres)
{
    EXPECT_EQ(TRDocumentClipView::sizeCaption({4, 2}, 1), QStringLiteral("4.00 x 2.00 in"));
    // An inch is 25.4 mm: 101.6 and 50.8 are rounded to whole millimetres.
    EXPECT_EQ(TRDocumentClipView::sizeCaption({4, 2}, 2), QStringLiteral("102 x 51 mm"));
    // At 200 % the caption's block sits 10 screen points under the label.
    const fnd::Point at = TRDocumentClipView::infoViewOrigin(fnd::makeRect(0, 0, 100, 50), 2, 40, {60, 20});
    // Ten screen points are 5 label points at this zoom, added to the bottom edge at 50.
    EXPECT_FLOAT_EQ(at.y, 55);
    EXPECT_FLOAT_EQ(at.x, 50 + 10 - 25);
}

TEST_F(LabelViews, EditorShowsTheTextAtTheCanvasZoomAndTheShrinkScale)
{
    auto item = addText(QStringLiteral("A rather long line of text"), fnd::makeRect(10, 10, 60, 20));
    item->setFormatting(TRTextFormattingShrinksToFit);
    // The view is 300 x 200 pixels, so showing 150 x 100 points doubles the size.
    view.setBoundsRect(fnd::makeRect(0, 0, 150, 100)); // 200 %
    item->startEditingWithEvent(nullptr, view);
    TRTextView* editor = TRTextEditorFor(*item);
    ASSERT_TRUE(editor && editor->graphicsProxyWidget());
    // The editor lives in a graphics scene so that it can be scaled; the scene's first view is the
    // widget laid over the canvas. value(0) gives null for an empty list, which the assertion
    // below catches.
    auto* host = qobject_cast<TRFlippedView*>(editor->graphicsProxyWidget()->scene()->views().value(0));
    ASSERT_TRUE(host);
    textlayout::Container c;
    // Works out the shrink factor independently of the editor. A factor above 1 means the text is
    // laid out in a larger container and shown at 1/s, so with the canvas zoom the transform is
    // 2/s.
    const float s = textlayout::configureContainer(item->contents(), c, item->textBounds(), item->formatting());
    EXPECT_GT(s, 1.0f);
    EXPECT_NEAR(host->scalePercent(), 100.0 / s, 1e-6);
    EXPECT_NEAR(host->transform().m11(), 2.0 / s, 1e-6);
    // toAlignedRect() rounds outwards, so the host covers the text area even at fractional
    // positions.
    EXPECT_EQ(host->geometry(), view.toWidget(item->textBounds()).toAlignedRect());
    // The editor, not the item, shows the text meanwhile.
    const QImage shown = view.grab().toImage();
    const int ink = inkIn(shown, host->geometry());
    EXPECT_GT(ink, 10);
    EXPECT_LT(ink, host->width() * host->height() / 2); // text on a clear ground
    item->endEditingInView(view);
}

TEST_F(LabelViews, AlignmentChangeInTheEditorReachesEveryParagraph)
{
    auto item = addText(QStringLiteral("first\nsecond"), fnd::makeRect(0, 0, 150, 60));
    item->startEditingWithEvent(nullptr, view);
    TRTextView* editor = TRTextEditorFor(*item);
    ASSERT_TRUE(editor);
    QTextCursor c = editor->textCursor();
    // Positions 0 to 4 are "first", 5 is the line break and 6 to 11 are "second". textCursor()
    // returns a copy, so a move takes effect only with setTextCursor().
    c.setPosition(8); // inside the second paragraph only
    editor->setTextCursor(c);
    item->changeAttributes([](const TextAttributes& a) {
        TextAttributes out = a;
        out.alignment = TRTextAlignmentCenter;
        return out;
    });
    // Alignment belongs to the item as a whole: the first paragraph follows although the cursor
    // was in the second.
    EXPECT_EQ(item->contents().attributesAt(0).alignment, TRTextAlignmentCenter);
    EXPECT_EQ(item->contents().attributesAt(8).alignment, TRTextAlignmentCenter);
    // A font change goes to the selection only.
    c.setPosition(6);
    c.setPosition(12, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    item->changeFont([](const QFont& f) {
        QFont out = f;
        out.setPointSizeF(20);
        return out;
    });
    EXPECT_EQ(item->contents().attributesAt(8).font->pointSizeF(), 20);
    EXPECT_NE(item->contents().attributesAt(0).font->pointSizeF(), 20);
    item->endEditingInView(view);
}

// A size or family chosen for a selection converts each run's own attributes:
// the runs keep their other faces, and the text outside the selection stays.
// Font and underline are read at the editor's selection start meanwhile.
TEST_F(LabelViews, AttributeChangeInTheEditorConvertsEachRunOfTheSelection)
{
    auto item = addText(QStringLiteral("Bold then serif"), fnd::makeRect(0, 0, 250, 60));
    QFont bold("DejaVu Sans");
    bold.setPointSizeF(12);
    bold.setBold(true);
    QFont serif("DejaVu Serif");
    serif.setPointSizeF(9);
    TextAttributes first;
    first.font = bold;
    TextAttributes second;
    second.font = serif;
    second.underline = 1;
    // The numbers are a start and a length, unlike those of select() below, which are two
    // positions.
    item->contents().setAttributes(first, 0, 10);  // "Bold then "
    item->contents().setAttributes(second, 10, 5); // "serif"
    item->startEditingWithEvent(nullptr, view);
    TRTextView* editor = TRTextEditorFor(*item);
    ASSERT_TRUE(editor);
    auto select = [&](int from, int to) {
        QTextCursor c = editor->textCursor();
        // The first call sets both anchor and cursor to the start; the second moves the cursor
        // alone and so spans the selection.
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
    };
    const auto size = [](float points) {
        // Captures points by value, because the returned function runs after size() has ended. It
        // changes a copy of the attributes it is given and leaves a run without a font as it is.
        return [points](const TextAttributes& a) {
            TextAttributes out = a;
            if (out.font)
                out.font->setPointSizeF(points);
            return out;
        };
    };

    select(10, 15);
    EXPECT_EQ(item->font()->family(), "DejaVu Serif");
    EXPECT_TRUE(item->isUnderlined());
    item->changeAttributes(size(14));
    const TextAttributes word = item->contents().attributesAt(12);
    EXPECT_EQ(word.font->family(), "DejaVu Serif");
    EXPECT_EQ(word.font->pointSizeF(), 14);
    EXPECT_FALSE(word.font->bold());
    EXPECT_EQ(word.underline, 1);
    EXPECT_EQ(item->contents().attributesAt(0).font->pointSizeF(), 12) << "outside the selection";

    // Across two runs, each keeps its face.
    select(5, 13);
    item->changeAttributes(size(20));
    EXPECT_EQ(item->contents().attributesAt(3).font->pointSizeF(), 12);
    EXPECT_EQ(item->contents().attributesAt(6).font->family(), "DejaVu Sans");
    EXPECT_TRUE(item->contents().attributesAt(6).font->bold());
    EXPECT_EQ(item->contents().attributesAt(6).font->pointSizeF(), 20);
    EXPECT_EQ(item->contents().attributesAt(11).font->family(), "DejaVu Serif");
    EXPECT_EQ(item->contents().attributesAt(11).font->pointSizeF(), 20);
    // Position 14 lies past the selection and keeps the 14 points set in the step before.
    EXPECT_EQ(item->contents().attributesAt(14).font->pointSizeF(), 14);

    // Inside the bold run, so the answers have to switch from the underlined serif text to this
    // run's attributes.
    select(2, 4);
    EXPECT_FALSE(item->isUnderlined());
    EXPECT_TRUE(item->font()->bold());
    item->endEditingInView(view);
    EXPECT_FALSE(item->isUnderlined()) << "the first character once editing ends";
}
