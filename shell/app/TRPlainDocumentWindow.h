// A plain document window: the canvas in its centring clip view, nothing
// else. It stands in where the full document window is not built in, so
// that the application always has a window to show its label in.
#pragma once

#include "DocumentBase.h"
#include "TRShellHooks.h"

#include <QMainWindow>

#include <memory>

class TRDocumentClipView;
class TRDocumentView;

class TRPlainDocumentWindow final : public QMainWindow, public DocumentWindowController, public TRDocumentWindow {
    Q_OBJECT
public:
    TRPlainDocumentWindow();
    ~TRPlainDocumentWindow() override;

    void invalidateLabelItem(TRLabelItem* item) override;
    void invalidateLabelItems(const std::vector<std::shared_ptr<TRLabelItem>>& items) override;
    void setDocument(const std::shared_ptr<TRDocument>& document) override;
    QMainWindow* window() override { return this; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TRDocumentClipView* _clipView;
    TRDocumentView* _documentView;
    std::shared_ptr<DocumentWindowController> _canvas;
};
