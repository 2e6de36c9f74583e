// In-place editing across the item's life: an item that leaves the label while
// it is edited (undo of its creation, delete, cut, a label read into the
// document) ends its editing first, and the editor never shows it afterwards.
#include "CanvasTestSupport.h"
#include "ServiceScope.h"

#include "TRTextEditor.h"
#include "TRTextItem.h"

#include <QApplication>
#include <QGraphicsView>

namespace {

class AcceptingInspector : public TRItemInspector {
public:
    void beginSheet(QWidget*, const std::shared_ptr<TRLabelItem>& item, bool, std::function<void(int)> end) override
    {
        this->item = item;
        if (auto* text = dynamic_cast<TRTextItem*>(item.get())) {
            // What the sheet sets before OK, here without an undo step of its own.
            fnd::UndoManager* undo = item->undoManager();
            undo->disableUndoRegistration();
            text->setContents(QStringLiteral("Edit me"));
            undo->enableUndoRegistration();
        }
        end(1);
    }
    std::shared_ptr<TRLabelItem> item;
};

class CanvasEditing : public CanvasTest {
protected:

    // A text item made as the user makes one, then edited with a double click.
    std::weak_ptr<TRLabelItem> createAndEditText()
    {
        EXPECT_TRUE(view->newItem("TRTextItem"));
        auto text = std::dynamic_pointer_cast<TRTextItem>(inspector.item);
        EXPECT_TRUE(text);
        if (!text)
            return {};
        undo().endAutomaticGroup();
        const fnd::Rect b = text->bounds();
        QTest::mouseDClick(view, Qt::LeftButton, {}, at({b.origin.x + 5, b.origin.y + 5}));
        EXPECT_EQ(view->editingLabelItem(), text.get());
        EXPECT_TRUE(TRTextEditorFor(*text));
        inspector.item.reset();
        return text;
    }

    // Repaints whatever the canvas and its editor show.
    void repaint()
    {
        clip.repaint();
        view->repaint();
        QApplication::processEvents();
    }

    void expectNoLongerEdited(const std::weak_ptr<TRLabelItem>& weak)
    {
        EXPECT_EQ(view->editingLabelItem(), nullptr);
        EXPECT_EQ(view->editorView(), nullptr);
        if (auto item = std::dynamic_pointer_cast<TRTextItem>(weak.lock())) {
            EXPECT_FALSE(item->isBeingEdited());
            EXPECT_EQ(TRTextEditorFor(*item), nullptr);
        }
    }

    AcceptingInspector inspector;
    trv::test::ServiceScope sharedInspector{&TRItemInspector::setShared, &inspector};
};

TEST_F(CanvasEditing, UndoingTheCreationOfAnEditedItemEndsItsEditing)
{
    const auto text = createAndEditText();
    ASSERT_TRUE(undo().undoActionName().startsWith("Create")) << undo().undoActionName().toStdString();
    undo().undo();
    EXPECT_TRUE(document->labelItems().empty());
    expectNoLongerEdited(text);
    repaint();
    // Any undoable change afterwards, then undo and redo again.
    addItems(std::make_shared<BoxItem>(fnd::makeRect(10, 10, 20, 20)));
    repaint();
    undo().endAutomaticGroup();
    EXPECT_TRUE(text.expired()) << "the label and its undo steps no longer hold the item";
    click({200, 100});
    click({15, 15});
    undo().undo();
    undo().redo();
    repaint();
    EXPECT_EQ(view->editingLabelItem(), nullptr);
}

TEST_F(CanvasEditing, DeletingOrCuttingTheEditedItemEndsItsEditingAndUndoBringsItBack)
{
    for (const bool cutting : {false, true}) {
        const auto text = createAndEditText();
        ASSERT_EQ(view->selectedLabelItems().size(), 1u);
        cutting ? view->cut() : view->deleteSelection();
        expectNoLongerEdited(text);
        repaint();
        undo().undo();
        ASSERT_EQ(document->labelItems().size(), 1u);
        EXPECT_EQ(document->labelItems().front(), text.lock());
        repaint();
        view->selectAndEditFirstTextItem();
        EXPECT_EQ(view->editingLabelItem(), text.lock().get()) << "it can be edited again";
        view->endEditing();
        document->removeLabelItem(document->labelItems().front().get());
        undo().removeAllActions();
    }
}

TEST_F(CanvasEditing, ReadingALabelIntoTheDocumentWhileItsFirstTextIsEdited)
{
    TRDocument other(fnd::Size{3, 1}, fnd::Size{0.125f, 0.125f}, 0);
    auto kept = std::make_shared<TRTextItem>(fnd::makeRect(10, 10, 80, 30));
    kept->setContents(QStringLiteral("On file"));
    other.insertLabelItem(kept, 0);
    const QString path = settingsDir.filePath("other.trvLabel");
    QString error;
    ASSERT_TRUE(other.writeWithBackupToFile(path, "Label", SaveOperationSave, error)) << error.toStdString();

    std::weak_ptr<TRLabelItem> edited;
    {
        auto text = std::make_shared<TRTextItem>(fnd::makeRect(10, 10, 80, 30));
        text->setContents(QStringLiteral("Shown"));
        addItems(text);
        view->selectAndEditFirstTextItem();
        ASSERT_EQ(view->editingLabelItem(), text.get());
        edited = text;
    }
    ASSERT_TRUE(document->readFromFile(path, "Label", error)) << error.toStdString();
    expectNoLongerEdited(edited);
    repaint();
    view->selectAndEditFirstTextItem();
    ASSERT_EQ(document->labelItems().size(), 1u);
    EXPECT_EQ(view->editingLabelItem(), document->labelItems().front().get());
    view->endEditing();
}

// The canvas going away while an item is edited leaves the item whole and unedited.
TEST_F(CanvasEditing, ACanvasGoneMidEditLeavesTheItemUnedited)
{
    auto text = std::make_shared<TRTextItem>(fnd::makeRect(10, 10, 80, 30));
    text->setContents(QStringLiteral("Shown"));
    addItems(text);
    view->selectAndEditFirstTextItem();
    ASSERT_EQ(view->editingLabelItem(), text.get());
    clip.setDocumentView(nullptr);
    delete view;
    view = nullptr;
    EXPECT_FALSE(text->isBeingEdited());
    EXPECT_EQ(TRTextEditorFor(*text), nullptr);
    view = new TRDocumentView;
    clip.setDocumentView(view);
}

} // namespace

namespace {

// The window fits its zoom after the first text is already edited: the editor
// takes every zoom as the canvas does, and sits as if editing began there.
TEST_F(CanvasEditing, TheEditorFollowsAZoomChangedWhileEditing)
{
    auto text = std::make_shared<TRTextItem>(fnd::makeRect(10, 10, 120, 40));
    text->setContents(QStringLiteral("Ada Lovelace\n12 Analytical Row"));
    addItems(text);
    auto placeAt = [&](float percent) {
        auto* host = qobject_cast<QGraphicsView*>(view->editorView());
        EXPECT_TRUE(host);
        if (!host)
            return std::pair<QRect, double>{};
        EXPECT_EQ(host->geometry(), view->widgetRectFromCanvas(text->textBounds()).toAlignedRect()) << percent;
        return std::pair<QRect, double>{host->geometry(), host->transform().m11()};
    };
    view->setScalePercent(200);
    view->selectAndEditFirstTextItem();
    const auto startedThere = placeAt(200);
    view->endEditing();

    view->setScalePercent(25);
    view->selectAndEditFirstTextItem();
    for (const float percent : {100.0f, 200.0f}) {
        view->setScalePercent(percent);
        placeAt(percent);
    }
    EXPECT_EQ(placeAt(200), startedThere);
    view->endEditing();
}

} // namespace
