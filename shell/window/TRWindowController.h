// The application's one document window: the layout tab with the canvas and
// the two folder lists (templates and saved labels), the records tab with the
// merge preview and the record drawer, the sheets that hang on the window,
// the error reports, and the menu commands. The canvas is the window's first
// responder; a command goes to the focused widget first, then to the window,
// then to the application. Closing the window quits, after the application
// has asked about an edited document.
#pragma once

#include "DocumentBase.h"
#include "NotificationCenter.h"
#include "TRShellHooks.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QAbstractButton;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QTabWidget;
class QToolButton;
class TRCanvasScrollView;
class TRDocumentClipView;
class TRDocumentView;
class TRRecordDrawer;
class TRFolderList;

namespace Ui {
class TRWindow;
class TRNewFolder;
} // namespace Ui

class TRWindowController : public QMainWindow, public DocumentWindowController, public TRDocumentWindow {
    Q_OBJECT
public:
    explicit TRWindowController(QWidget* parent = nullptr);
    ~TRWindowController() override;

    // ---- TRDocumentWindow
    void setDocument(const std::shared_ptr<TRDocument>& document) override;
    std::shared_ptr<TRDocument> document() const override { return _document; }
    QMainWindow* window() override { return this; }
    TRDocumentView* documentView() const override { return _documentView; }
    bool recordsTabSelected() const override;
    void setCommandHandler(const QString& command, std::function<void()> perform,
                           std::function<bool()> validate = {}) override;

    // ---- DocumentWindowController
    void invalidateLabelItem(TRLabelItem* item) override;
    void invalidateLabelItems(const std::vector<std::shared_ptr<TRLabelItem>>& items) override;
    void labelSetupDidChange() override;

    // The document's size in points; without a document, the default paper less its margins.
    fnd::Size documentSizeInPoints() const;
    void setUpDocumentView();
    void setUpInitialTabView();

    // ---- Parts for the commands and the tests
    QTabWidget* tabView() const { return _tabView; }
    TRCanvasScrollView* scrollView() const { return _scrollView; }
    TRDocumentClipView* clipView() const { return _clipView; }
    QSlider* zoomSlider() const { return _zoomSlider; }
    QAbstractButton* lockFieldsButton() const { return _lockFieldsButton; }
    QAbstractButton* addToListButton() const { return _addToListButton; }
    QAbstractButton* removeFromListButton() const { return _removeFromListButton; }
    TRFolderList* templateList() const { return _templateListController.get(); }
    TRFolderList* recentList() const { return _recentListController.get(); }
    TRRecordDrawer* drawer() const { return _documentDrawer.get(); }
    QDialog* newFolderWindow() const { return _newFolderWindow; }

    // ---- Window commands
    void addToList();
    void dialogFinished(int tag);
    void removeFromList();
    void openDocument();
    void openDocumentFromList(TRFolderList* list);
    void tableViewFocusDidChange();
    void editDocument();
    void fill();
    void import(int tag);
    void preferences();
    void terminateApplication();

    // ---- Menu commands by name
    // The action carrying a command ("copy:", "import:" with its tag ...).
    QAction* commandAction(const QString& command, int tag = 0) const;
    // Whether the command would be taken now, and by whom it is then performed.
    bool validateCommand(const QString& command, QAction* sender = nullptr);
    bool performCommand(const QString& command, QAction* sender = nullptr);
    // Every menu command, in menu order (TRWindowCommandTable.h), and the
    // one of a name, or none.
    struct Command;
    static const std::vector<Command>& commandTable();
    static const Command* commandNamed(const QString& name);
    // What the application does after every event it handled: the list
    // buttons, the menu items and the window title follow the state.
    void applicationDidUpdate();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Handler {
        std::function<void()> perform;
        std::function<bool()> validate;
    };
    struct Responder;

    void windowDidLoad();
    void buildCanvas();
    void buildFolderLists();
    void buildMenus();
    void fillReturnAddress();
    void restoreFrame();
    void saveFrame();
    void tabDidSelect(int index);
    void placeCanvasPane(int index);
    void documentSaveHandler(const fnd::Notification& note);
    void documentErrorHandler(const fnd::Notification& note);
    void shouldRemoveFromList(TRFolderList* list, const TRFolderList::Item& item, int button);
    void importSheetDidEnd(TRImporter* importer, QDialog* sheet, int returnCode);
    void scheduleUpdate();
    void focusOnceTheSheetsHaveGone();

    QWidget* firstResponder() const;
    // The folder list whose view has the focus, or none.
    TRFolderList* focusedList() const;
    bool focusedListHasSelection() const;
    QAction* addCommand(QWidget* container, const QString& title, const QString& command, const QKeySequence& keys = {},
                        const QVariant& data = {});
    std::vector<Responder> responders(const Command& command, QAction* sender) const;

    std::unique_ptr<Ui::TRWindow> _ui;
    std::unique_ptr<Ui::TRNewFolder> _newFolderUi;

    QTabWidget* _tabView = nullptr;
    TRCanvasScrollView* _scrollView = nullptr;
    TRDocumentView* _documentView = nullptr;
    std::unique_ptr<TRRecordDrawer> _documentDrawer;
    std::unique_ptr<TRFolderList> _templateListController;
    std::unique_ptr<TRFolderList> _recentListController;
    QAbstractButton* _lockFieldsButton = nullptr;
    QAbstractButton* _addToListButton = nullptr;
    QAbstractButton* _removeFromListButton = nullptr;
    QWidget* _infoButtonView = nullptr;
    QDialog* _newFolderWindow = nullptr;
    QLineEdit* _newFolderName = nullptr;
    QLabel* _newFolderPrompt = nullptr;

    TRDocumentClipView* _clipView = nullptr;
    QSlider* _zoomSlider = nullptr;
    QWidget* _canvasPane = nullptr;
    std::shared_ptr<TRDocument> _document;
    std::vector<fnd::ScopedObserver> _observers;
    QHash<QString, Handler> _handlers;
    std::vector<QAction*> _commandActions;
    TRFolderList* _newFolderList = nullptr;
    bool _updateScheduled = false;
    bool _frameRestored = false;
    bool _fittedOnShow = false;
    bool _sheetsUp = false;
    QPointer<QWidget> _focusBeforeSheet;
};

// Installs the document window as TRDocument's window controller, made once
// on the first document, and as TRDocumentWindow::shared().
void TRInstallDocumentWindow();
// The same, and made runs once on the new window (commands of other pieces).
void TRInstallDocumentWindow(std::function<void(TRDocumentWindow& window)> made);
