// The document window on a 4 x 2 inch label, with fakes for what plugs into
// it: the application's documents, the folder lists (a tree over a real
// folder), the label setup sheet, an importer, the drawer and the alerts.
#pragma once

#include "../../document/DocumentTestSupport.h"

#include "SCCenteringClipView.h"
#include "TRAlert.h"
#include "TRCanvasScrollView.h"
#include "TRDocument.h"
#include "TRDocumentView.h"
#include "TRShellHooks.h"
#include "TRTextItem.h"
#include "TRWindowController.h"
#include "UserDefaultsKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <vector>

// Counts the requests the window makes and carries none of them out, so a test can check that a
// command arrived without a panel opening or the application ending.
class FakeDocumentController : public TRDocumentController {
public:
    std::shared_ptr<TRDocument> currentDocument() const override { return document; }
    void newDocument() override { ++newCount; }
    void openDocument() override { ++openPanelCount; }
    // Notes the path and reports success without loading anything, so currentDocument() stays the
    // same.
    bool openDocumentWithContentsOfFile(const QString& path) override
    {
        opened.push_back(path);
        return true;
    }
    // Set answer to false beforehand to play a user who refuses to close; asked shows whether the
    // question was put at all.
    bool shouldCloseDocument() override
    {
        ++asked;
        return answer;
    }
    void terminateApplication() override { ++terminated; }

    std::shared_ptr<TRDocument> document;
    bool answer = true;
    int asked = 0, terminated = 0, newCount = 0, openPanelCount = 0;
    QStringList opened;
};

// A folder list over the files under its root, folders first level open.
class FakeFolderList : public TRFolderList {
public:
    // The tree view belongs to the parent widget, while the model lives in this object. Double
    // clicks are passed on only once an action has been set.
    explicit FakeFolderList(QWidget* parent) : _view(new QTreeView(parent))
    {
        _view->setModel(&_model);
        _view->setHeaderHidden(true);
        _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QObject::connect(_view, &QTreeView::doubleClicked, [this] {
            if (_double)
                _double();
        });
    }
    QWidget* listView() override { return _view; }
    void setLocalizationTableName(const QString&) override {}
    void setVisibleTypes(const QStringList& extensions) override { _types = extensions; }
    // Reloads at once, so reloads goes up here too; a test that counts reloads should compare with
    // the number before its own step.
    bool setRootPath(const QString& path) override
    {
        _root = path;
        reload();
        return true;
    }
    QString rootPath() const override { return _root; }
    void reload() override
    {
        ++reloads;
        // Clearing the model also drops the current row, so selectedItem() returns nothing after a
        // reload until a row is selected again.
        _model.clear();
        fill(_model.invisibleRootItem(), _root);
    }
    std::optional<Item> selectedItem() const override
    {
        const QModelIndex index = _view->currentIndex();
        if (!index.isValid())
            return std::nullopt;
        const QString path = index.data(Qt::UserRole).toString();
        // Rows directly under the root have no parent index, so their parent path is empty, not
        // the root path.
        const QString parent = index.parent().isValid() ? index.parent().data(Qt::UserRole).toString() : QString();
        return Item{path, parent, QFileInfo(path).completeBaseName(), QFileInfo(path).isDir()};
    }
    // Only notes the path; the tree itself does not open or close.
    void toggleExpanded(const QString& path) override { toggled.push_back(path); }
    void setDoubleAction(std::function<void()> action) override { _double = std::move(action); }

    // Selects the row of the path (a full path under the root).
    bool select(const QString& path)
    {
        // The search goes by file name through all levels and can find the same name in several
        // folders, so the full path in the user role decides.
        for (QStandardItem* item : _model.findItems(QFileInfo(path).fileName(), Qt::MatchExactly | Qt::MatchRecursive))
            if (item->data(Qt::UserRole).toString() == path) {
                _view->setCurrentIndex(item->index());
                return true;
            }
        return false;
    }
    QTreeView* view() const { return _view; }

    int reloads = 0;
    QStringList toggled;

private:
    // Adds one row per entry and calls itself for each subfolder. The full path is kept in the
    // user role, where selectedItem() and select() look for it.
    void fill(QStandardItem* parent, const QString& folder)
    {
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        QStringList paths;
        while (it.hasNext())
            paths << it.next();
        // QDirIterator promises no order, so the paths are sorted to give the same rows on every
        // machine.
        paths.sort();
        for (const QString& path : paths) {
            auto* item = new QStandardItem(QFileInfo(path).fileName());
            item->setData(path, Qt::UserRole);
            parent->appendRow(item);
            // Links to folders get a row but are not followed, since a link back to a folder above
            // would never end.
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                fill(item, path);
        }
    }

    QTreeView* _view;
    QStandardItemModel _model;
    QString _root;
    QStringList _types;
    std::function<void()> _double;
};

// Returns the values exactly as set, without the matching against stocks that can change them in
// the real sheet.
class FakeLabelSetupSheet : public TRLabelSetupSheet {
public:
    void setLabelSize(fnd::Size inches) override { size = inches; }
    fnd::Size labelSize() const override { return size; }
    void setLabelMargins(fnd::Size inches) override { margins = inches; }
    fnd::Size labelMargins() const override { return margins; }
    void setLabelOptions(int value) override { options = value; }
    int labelOptions() const override { return options; }
    // Shows nothing and keeps the handler. The test plays the user by setting the values and then
    // calling didEnd with a code.
    void beginSheet(QWidget* window, std::function<void(int)> end) override
    {
        shownOn = window;
        didEnd = std::move(end);
    }
    void closeSheet() override { ++closed; }

    fnd::Size size, margins;
    int options = 0, closed = 0;
    QWidget* shownOn = nullptr;
    std::function<void(int)> didEnd;
};

class FakeImporter : public TRImporter {
public:
    bool showSheet() override { return true; }
    // The dialog is made at the first request and stays the same one afterwards; the importer owns
    // it.
    QDialog* window() override
    {
        if (!dialog)
            dialog = std::make_unique<QDialog>();
        return dialog.get();
    }
    // Never calls the handler, so nothing that waits for the end of an import happens by itself.
    void runModalForWindow(QWidget*, std::function<void(QDialog*, int)>) override {}
    QList<QVariantMap> importedRecords() override { return records; }

    QList<QVariantMap> records;
    std::unique_ptr<QDialog> dialog;
};

// Keeps the drawer's state as plain values. It also shares ownership of its document, which
// therefore lives at least until the drawer is given another or is deleted.
class FakeDrawer : public TRRecordDrawer {
public:
    void setLabelDocument(const std::shared_ptr<TRDocument>& d) override { document = d; }
    void reloadData() override { ++reloads; }
    void openDrawer() override { open = true; }
    void closeDrawer() override { open = false; }
    bool isOpen() const override { return open; }

    std::shared_ptr<TRDocument> document;
    bool open = false;
    int reloads = 0;
};

// Takes the alerts instead of showing them.
class RecordingPresenter : public TRAlertPresenter {
public:
    struct Shown {
        TRAlert alert;
        bool asSheet;
        std::function<void(int)> didEnd;
        // Becomes null by itself if the window is deleted before the test looks at the alert.
        QPointer<QWidget> window;
    };
    // No answer is given here, so the code that raised the alert waits until the test calls didEnd
    // with a button code.
    void present(QWidget* window, bool asSheet, const TRAlert& alert, std::function<void(int)> didEnd) override
    {
        shown.push_back({alert, asSheet, std::move(didEnd), window});
    }
    std::vector<Shown> shown;
};

// Sets up a real window and document with fakes around them. The fakes are members of the fixture
// and the hooks hold plain pointers to them, so TearDown must clear the hooks before the fixture
// goes away.
class WindowTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(folders.isValid());
        QDir(folders.path()).mkpath("Templates");
        QDir(folders.path()).mkpath("Labels");
        auto& defaults = fnd::UserDefaults::standard();
        // Both folders lie in a temporary folder, so the lists show only what a test puts there.
        defaults.setString(kLabelTemplateFolder, folders.filePath("Templates"));
        defaults.setString(kLabelDocumentFolder, folders.filePath("Labels"));
        defaults.registerDefaults({{kUseDirectPrinting, "1"}});

        // The hooks and factories come before the window is made, so that whatever it asks for
        // while being built is already a fake.
        TRDocumentController::setShared(&controller);
        TRLabelSetupSheet::setShared(&setup);
        TRImporter::setShared(1, &importer);
        installFolderLists();
        TRRecordDrawer::setFactory([this](QMainWindow*, std::function<void()>) {
            auto made = std::make_unique<FakeDrawer>();
            // The window gets ownership; the fixture keeps only a plain pointer, which is valid as
            // long as the drawer lives and null until the factory has run.
            drawer = made.get();
            return made;
        });

        window = std::make_shared<TRWindowController>();
        document = makeDocument();
        openInWindow(document);
        window->show();
        window->activateWindow();
        // Activation arrives later from the window system, and tests that send keys or depend on
        // focus need it done.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        window->setDocument(nullptr); // the document holds the window, the window its document
        document.reset();
        window.reset();
        // From here on no global hook may point into this fixture, or the next test would reach
        // deleted objects.
        TRDocumentController::setShared(nullptr);
        TRLabelSetupSheet::setShared(nullptr);
        TRImporter::setShared(1, nullptr);
        TRFolderList::setFactory({});
        TRRecordDrawer::setFactory({});
        // SetUp installs no presenter, but a test may have put in its own, which would be gone by
        // the next test.
        TRAlertPresenter::setShared(nullptr);
        // Alerts left open are windows of their own and do not go away with the document window,
        // so they would be counted by alerts() in the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TRAlertDialog*>(w))
                delete w;
    }

    // Called from SetUp before the window is made. A derived fixture can override it to use other
    // folder lists.
    virtual void installFolderLists()
    {
        TRFolderList::setFactory([this](QWidget* parent) {
            auto list = std::make_unique<FakeFolderList>(parent);
            lists.push_back(list.get());
            return list;
        });
    }

    static std::shared_ptr<TRDocument> makeDocument()
    {
        return std::make_shared<TRDocument>(fnd::Size{4, 2}, fnd::Size{0.125f, 0.125f}, 0);
    }

    void openInWindow(const std::shared_ptr<TRDocument>& d)
    {
        // The application's current document is changed first, so the window finds the new one if
        // it asks during setDocument(). The last two calls make window and document hold each
        // other, which is why TearDown starts by setting the document to null.
        controller.document = d;
        d->addWindowController(window);
        window->setDocument(d);
    }

    // A text item holding a field token, so that the records tab can be entered.
    std::shared_ptr<TRTextItem> addFieldItem(const std::shared_ptr<TRDocument>& d)
    {
        auto text = std::make_shared<TRTextItem>(fnd::makeRect(10, 10, 120, 30));
        text->setContents(TextStorage("<<Name>>"));
        // The item gets a plain pointer to the document, so it must not be used after the document
        // is gone.
        text->setDocument(d.get());
        d->insertLabelItem(text, 0);
        return text;
    }

    // The cast is unchecked and holds only while installFolderLists() supplies fakes; a fixture
    // that overrides it must not use these two.
    FakeFolderList* templateList() const { return static_cast<FakeFolderList*>(window->templateList()); }
    FakeFolderList* recentList() const { return static_cast<FakeFolderList*>(window->recentList()); }

    // The alert dialogs shown now, newest last.
    static std::vector<TRAlertDialog*> alerts()
    {
        std::vector<TRAlertDialog*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* alert = qobject_cast<TRAlertDialog*>(w); alert && alert->isVisible())
                found.push_back(alert);
        return found;
    }

    QTemporaryDir folders;
    FakeDocumentController controller;
    FakeLabelSetupSheet setup;
    FakeImporter importer;
    FakeDrawer* drawer = nullptr;
    // In the order the factory made them. The pointers are not owned and end with the window's
    // lists.
    std::vector<FakeFolderList*> lists;
    std::shared_ptr<TRWindowController> window;
    std::shared_ptr<TRDocument> document;
};
