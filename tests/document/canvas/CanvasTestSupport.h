// A canvas in its clip view (600 x 400) inside a document window, as the
// application nests them, so that it draws as on screen, not as printed; on a
// 4 x 2 inch label with 1/8 inch margins (usable area 270 x 126 points at
// (9, 9)), driven with QTest mouse and key events at canvas points.
#pragma once

#include "../DocumentTestSupport.h"

#include "TRDocument.h"
#include "SCCenteringClipView.h"
#include "TRDocumentView.h"
#include "TRLabelItem.h"
#include "UndoManager.h"

#include <QTest>

#include <memory>
#include <vector>

// A plain box item: the base's hit test, knobs and drawing.
class BoxItem : public TRLabelItem {
public:
    using TRLabelItem::TRLabelItem;
};

class CanvasTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        document = std::make_unique<TRDocument>(fnd::Size{4, 2}, fnd::Size{0.125f, 0.125f}, 0);
        window.resize(600, 400);
        clip.setGeometry(0, 0, 600, 400);
        clip.setDocumentView(view);
        view->setDocument(document.get());
        document->addWindowController(view->makeWindowController());
        window.show();
    }

    std::shared_ptr<TRLabelItem> addBox(float x, float y, float w, float h)
    {
        auto item = std::make_shared<BoxItem>(fnd::makeRect(x, y, w, h));
        item->setDocument(document.get());
        fnd::UndoManager& u = document->undoManager();
        u.disableUndoRegistration();
        document->insertLabelItem(item, int(document->labelItems().size()));
        u.enableUndoRegistration();
        return item;
    }

    // Puts items on the label, the first in front.
    template <class... Items>
    void addItems(const Items&... items)
    {
        for (const std::shared_ptr<TRLabelItem>& item : {std::static_pointer_cast<TRLabelItem>(items)...}) {
            item->setDocument(document.get());
            document->insertLabelItem(item, int(document->labelItems().size()));
        }
    }

    QPoint at(fnd::Point p) const { return view->widgetPointFromCanvas(p).toPoint(); }
    void press(fnd::Point p, Qt::KeyboardModifiers m = {}) { QTest::mousePress(view, Qt::LeftButton, m, at(p)); }
    void moveTo(fnd::Point p) { QTest::mouseMove(view, at(p)); }
    void release(fnd::Point p, Qt::KeyboardModifiers m = {}) { QTest::mouseRelease(view, Qt::LeftButton, m, at(p)); }
    void click(fnd::Point p, Qt::KeyboardModifiers m = {})
    {
        press(p, m);
        release(p, m);
    }
    void drag(fnd::Point from, fnd::Point to, Qt::KeyboardModifiers m = {})
    {
        press(from, m);
        moveTo(to);
        release(to, m);
    }

    std::vector<TRLabelItem*> selection() const
    {
        std::vector<TRLabelItem*> items;
        for (const auto& item : view->selectedLabelItems())
            items.push_back(item.get());
        return items;
    }
    fnd::UndoManager& undo() { return document->undoManager(); }

    std::unique_ptr<TRDocument> document;
    QWidget window; // the document window
    TRDocumentClipView clip{&window};
    TRDocumentView* view = new TRDocumentView; // owned by the clip view
};
