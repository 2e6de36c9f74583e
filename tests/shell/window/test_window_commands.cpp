// Menu commands and their receivers, the tabs, the sheets on the window, the
// frame kept between runs.
#include "WindowTestSupport.h"

#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "TRNotifications.h"
#include "TRTextEditor.h"
#include "TRWindowCommandTable.h"
#include "TRWindowFrame.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QClipboard>
#include <QDockWidget>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

namespace {

// Stands in for the preferences sheet: it counts how often it was asked to show and hands out
// whatever address the test has put in.
class FakePreferences : public TRPreferencesSheet {
public:
    void beginSheet(QWidget*) override { ++shown; }
    QString meCardAddress() override { return address; }
    QString address;
    int shown = 0;
};

// A real mouse click on the tab's centre goes through the tab bar as a user's would, so the
// window's own reaction to the switch, including going back to the old tab, is part of what is
// tested.
void clickTab(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

} // namespace

TEST_F(WindowTest, CommandsGoToTheFocusedCanvasFirstThenTheWindowThenTheirHandlers)
{
    auto item = addFieldItem(document);
    TRDocumentView* canvas = window->documentView();
    canvas->setFocus();
    EXPECT_FALSE(window->validateCommand("copy:")) << "nothing selected";
    canvas->selectLabelItem(item);
    EXPECT_TRUE(window->validateCommand("copy:"));
    EXPECT_TRUE(window->validateCommand("delete:")) << "the canvas takes Delete while it has the focus";
    // The action is passed along as the sender of the command. With the item selected the canvas
    // takes the command, and the label is empty afterwards.
    EXPECT_TRUE(window->performCommand("delete:", window->commandAction("delete:")));
    EXPECT_TRUE(document->labelItems().empty());
    EXPECT_TRUE(window->validateCommand("undo:"));

    // With a folder list focused, Delete is the list's and the canvas is not asked.
    canvas->selectAll();
    // The same commands are asked again with only the focus changed, which shows that the receiver
    // is looked up at each call and not remembered from the canvas.
    templateList()->view()->setFocus();
    EXPECT_FALSE(window->validateCommand("delete:"));
    EXPECT_FALSE(window->validateCommand("copy:"));
    EXPECT_TRUE(window->validateCommand("newItem:")) << "new items go onto the canvas from anywhere";

    // Printing commands are disabled until a handler is registered.
    EXPECT_FALSE(window->validateCommand("printDocument:"));
    int printed = 0;
    window->setCommandHandler("printDocument:", [&] { ++printed; });
    // An action's enabled state is brought up to date by this call, so the handler registered one
    // line earlier shows in isEnabled() only after it.
    window->applicationDidUpdate();
    QAction* print = window->commandAction("printDocument:");
    ASSERT_TRUE(print->isEnabled());
    print->trigger();
    EXPECT_EQ(printed, 1);
    // Ctrl+P from the canvas and from a folder list, as the toolbar button does.
    canvas->setFocus();
    // The count goes from 1 to 2 here and to 3 from the folder list. A step of two would mean that
    // the shortcut and a key handler both ran the command.
    QTest::keyClick(canvas, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 2);
    templateList()->view()->setFocus();
    QTest::keyClick(templateList()->view(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 3);
    bool allowed = false;
    // Registering again under the same name replaces the earlier handler. The third argument is a
    // condition asked at the time of the call: while it returns false the command is refused, and
    // the count stays at 3.
    window->setCommandHandler("printDocument:", [&] { ++printed; }, [&] { return allowed; });
    EXPECT_FALSE(window->performCommand("printDocument:"));
    EXPECT_EQ(printed, 3);

    // Page Setup only for printing through the system.
    int pageSetups = 0;
    // A registered handler is not enough for this command. It also depends on the direct printing
    // setting, which is changed to "0" below before the command goes through.
    window->setCommandHandler("runPageLayout:", [&] { ++pageSetups; });
    EXPECT_FALSE(window->validateCommand("runPageLayout:")) << "direct printing is on";
    fnd::UserDefaults::standard().setString(kUseDirectPrinting, "0");
    EXPECT_TRUE(window->performCommand("runPageLayout:"));
    EXPECT_EQ(pageSetups, 1);
    // An empty function takes the handler away. The lambdas hold references to counters local to
    // this test, so they must not stay registered in the window, which lives longer than the test
    // body.
    window->setCommandHandler("printDocument:", {});
    window->setCommandHandler("runPageLayout:", {});
    EXPECT_FALSE(window->validateCommand("printDocument:"));
}

TEST_F(WindowTest, TheInPlaceEditorTakesTheTextCommandsBeforeTheCanvas)
{
    auto text = addFieldItem(document);
    nextPass();
    window->documentView()->selectAndEditFirstTextItem();
    TRTextView* editor = TRTextEditorFor(*text);
    // The editor exists only while an item is being edited in place, so the test stops here if
    // editing did not start, before the pointer is used.
    ASSERT_TRUE(editor);
    ASSERT_TRUE(window->performCommand("selectAll:"));
    EXPECT_TRUE(editor->textCursor().hasSelection());
    EXPECT_TRUE(window->documentView()->selectedLabelItems().empty()) << "Select All is the editor's, not the canvas's";
    EXPECT_TRUE(window->validateCommand("copy:"));
    EXPECT_TRUE(window->validateCommand("newItem:"));

    // The Edit menu, open, takes the focus from the canvas's scene: its items still follow the editor.
    QMenu* edit = qobject_cast<QMenu*>(window->commandAction("copy:")->associatedObjects().value(0));
    ASSERT_TRUE(edit);
    // The action is disabled by hand, so finding it enabled below proves that opening the menu
    // refreshed it and that the state is not left over from before.
    window->commandAction("copy:")->setEnabled(false);
    // popup() returns at once, unlike exec(), so the test can go on and look at the actions while
    // the menu is open.
    edit->popup(window->mapToGlobal(QPoint(10, 10)));
    nextPass();
    EXPECT_TRUE(window->commandAction("copy:")->isEnabled());
    EXPECT_TRUE(window->commandAction("cut:")->isEnabled());
    edit->hide();
    nextPass();
    // Still no selection on the canvas: opening and closing the menu did not turn the edit in
    // place into a selection of the item.
    EXPECT_TRUE(window->documentView()->selectedLabelItems().empty());
}

TEST_F(WindowTest, UndoFromTheMenuEndsAnEditInPlaceFirst)
{
    auto text = addFieldItem(document);
    nextPass();
    window->documentView()->selectAndEditFirstTextItem();
    TRTextView* editor = TRTextEditorFor(*text);
    ASSERT_TRUE(editor);
    // Editing starts with the whole text selected, so the typing replaces "<<Name>>". That is why
    // redo gives "Ada" at the end and not "<<Name>>Ada".
    QTest::keyClicks(editor, "Ada");
    nextPass();
    // The focus goes to the folder list, so the undo comes through the window's menu action and
    // not through the keys of the text editor.
    templateList()->view()->setFocus();
    window->applicationDidUpdate();
    ASSERT_TRUE(window->commandAction("undo:")->isEnabled());
    window->commandAction("undo:")->trigger();
    // The edit in place must be over before the undo is applied. The typed text then counts as one
    // step of the document, which undo takes back to "<<Name>>" and redo brings again.
    EXPECT_EQ(window->documentView()->editingLabelItem(), nullptr);
    EXPECT_EQ(text->contents().string(), "<<Name>>");
    nextPass();
    window->commandAction("redo:")->trigger();
    EXPECT_EQ(text->contents().string(), "Ada");
}

TEST_F(WindowTest, TheRecordsTabPreviewsWithTheDrawerAndNeedsAField)
{
    RecordingPresenter presenter;
    TRAlertPresenter::setShared(&presenter);
    QTabWidget* tabs = window->tabView();
    // The label has no items yet, so there is no field to preview. The window must show one alert,
    // go back to the first tab and leave the edit mode alone.
    clickTab(tabs, 1);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].alert.message, "Your label contains no custom fields.");
    EXPECT_FALSE(presenter.shown[0].asSheet);
    EXPECT_TRUE(presenter.shown[0].alert.informativeText.contains("\"<<FieldName>>\".  FieldName can be any word"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_NE(document->editMode(), TREditModePreview);

    // A label with records opens on the records tab, previewing, drawer open, lock off.
    auto merged = makeDocument();
    // The document gets both a field and a record before it is opened, because the window chooses
    // the tab and the mode while it takes the document over.
    addFieldItem(merged);
    merged->addLabelDataRecord(QVariantMap{{"Name", "Ada"}});
    openInWindow(merged);
    EXPECT_TRUE(window->isVisible()) << "a new document keeps the window";
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(merged->editMode(), TREditModePreview);
    EXPECT_TRUE(drawer->open);
    EXPECT_EQ(drawer->document, merged);
    EXPECT_FALSE(window->lockFieldsButton()->isEnabled());
    EXPECT_TRUE(window->documentView()->isVisible()) << "the canvas shows on the records tab";

    clickTab(tabs, 0);
    // Leaving the records tab undoes all that came with it: the preview ends, the drawer closes
    // and the lock button works again.
    EXPECT_NE(merged->editMode(), TREditModePreview);
    EXPECT_FALSE(drawer->open);
    EXPECT_TRUE(window->lockFieldsButton()->isEnabled());

    // A second label with records while the records tab is up previews too.
    clickTab(tabs, 1);
    // The records tab is already current when this document arrives, so the tab widget reports no
    // change of tab. The preview must therefore be set by opening the document and not only by
    // switching tabs.
    auto next = makeDocument();
    addFieldItem(next);
    next->addLabelDataRecord(QVariantMap{{"Name", "Grace"}});
    openInWindow(next);
    EXPECT_EQ(next->editMode(), TREditModePreview);
}

TEST_F(WindowTest, ASaveReloadsItsListAndOpenGoesToTheApplication)
{
    auto& center = fnd::NotificationCenter::defaultCenter();
    // The counts are taken as a starting point, because the lists may have been reloaded already
    // while the window was set up. Only the differences are checked.
    const int labels = recentList()->reloads, templates = templateList()->reloads;
    // The Type entry alone decides which list is reloaded. The second post has neither an object
    // nor a path and still reaches the template list.
    center.post(TRLabelDocumentSavedNotification, fnd::objectVariant(document.get()), {{"Type", "Label"}, {"Path", "/x"}});
    EXPECT_EQ(recentList()->reloads, labels + 1);
    EXPECT_EQ(templateList()->reloads, templates);
    center.post(TRLabelDocumentSavedNotification, {}, {{"Type", "Template"}});
    EXPECT_EQ(templateList()->reloads, templates + 1);
    // An unknown type reloads neither list, so the sum has grown by exactly two, one for each of
    // the two posts before.
    center.post(TRLabelDocumentSavedNotification, {}, {{"Type", "Other"}});
    EXPECT_EQ(recentList()->reloads + templateList()->reloads, labels + templates + 2);

    window->commandAction("openDocument:")->trigger();
    window->commandAction("newDocument:")->trigger();
    EXPECT_EQ(controller.openPanelCount, 1);
    EXPECT_EQ(controller.newCount, 1);
}

TEST_F(WindowTest, LabelSetupAppliesAnyChangeAndLeavesAnUnchangedLabelAlone)
{
    addFieldItem(document);
    nextPass();
    // Adding the field marked the document as edited. The mark is cleared so that a later one can
    // come only from the setup sheet.
    document->updateChangeCount(ChangeCleared);
    ASSERT_TRUE(window->performCommand("editDocument:"));
    EXPECT_EQ(setup.shownOn, window.get());
    // The sheet starts with the values of the document. Ending it with 1 and nothing changed must
    // therefore close it without marking the label as edited.
    EXPECT_EQ(setup.size, document->documentSize());
    setup.didEnd(1);
    EXPECT_EQ(setup.closed, 1);
    EXPECT_FALSE(document->isDocumentEdited());

    window->performCommand("editDocument:");
    // The test changes the sheet's values directly, as a user would in its fields, and didEnd(1)
    // then accepts them. A change of the margins alone is enough to count as a new stock.
    setup.margins = {0.25f, 0.2f};
    setup.didEnd(1);
    EXPECT_EQ(document->documentMargins(), (fnd::Size{0.25f, 0.2f}));
    EXPECT_TRUE(document->isDocumentEdited()) << "a new stock is asked about on closing";
    EXPECT_EQ(setup.closed, 2);

    window->performCommand("editDocument:");
    // The option is changed and then the sheet ends with 0. The document must keep its options,
    // yet the sheet is still closed, which brings the count to 3.
    setup.options = TRLabelOptionRound;
    setup.didEnd(0);
    EXPECT_EQ(document->options(), 0) << "Cancel";
    EXPECT_EQ(setup.closed, 3);
}

// A new stock and the items fitted to it come and go together: undoing only
// the items would leave them off the label.
TEST_F(WindowTest, LabelSetupIsOneUndoStepWithTheItemsFittedToIt)
{
    auto text = addFieldItem(document); // (10, 10, 120, 30) on 4 by 2 inches
    nextPass();
    // The cleared state is the one that undo has to return to, so the test can also check that the
    // edited mark goes away and comes back.
    document->updateChangeCount(ChangeCleared);
    // Size, margins, bounds and zoom are kept as values from before any setup. Each undo below is
    // compared with them, not with the state left by the previous case.
    const fnd::Size size = document->documentSizeInPoints(), margins = document->documentMarginsInPoints();
    const fnd::Rect before = text->bounds();
    const float zoom = window->documentView()->scalePercent(); // the canvas fits the label to the window

    // Each case gives a stock that the item has to be fitted to. The label starts at 4 by 2
    // inches, or 288 by 144 points; the smaller stock has 144 by 72 points.
    struct Case {
        const char* name;
        fnd::Size size;
        int options;
    };
    for (const Case& c : {Case{"smaller stock", {2, 1}, 0}, Case{"landscape", {2, 3}, TRLabelOptionLandscape}}) {
        SCOPED_TRACE(c.name);
        window->performCommand("editDocument:");
        setup.size = c.size;
        setup.margins = {0.1f, 0.1f};
        setup.options = c.options;
        setup.didEnd(1);
        // The pass lets the canvas and the undo grouping settle, so that the fitted state read
        // next is the final one.
        nextPass();
        const fnd::Size fittedSize = document->documentSizeInPoints();
        const fnd::Rect fitted = text->bounds();
        // Both assertions guard the checks after the undo. If the item or the zoom had not changed
        // in the first place, finding the old values again would prove nothing.
        ASSERT_NE(fitted, before) << "the item is fitted to the new stock";
        ASSERT_NE(window->documentView()->scalePercent(), zoom);
        EXPECT_EQ(document->undoManager().undoActionName(), "Label Setup");

        // A single undo must restore everything the sheet changed: size, margins, options, the
        // item's bounds, the zoom and the unedited state.
        document->undoManager().undo();
        EXPECT_EQ(document->documentSizeInPoints(), size);
        EXPECT_EQ(document->documentMarginsInPoints(), margins);
        EXPECT_EQ(document->options(), 0);
        EXPECT_EQ(text->bounds(), before);
        EXPECT_EQ(window->documentView()->scalePercent(), zoom) << "the canvas follows the label back";
        EXPECT_FALSE(document->isDocumentEdited());

        // Redo is compared with the values read after the setup, so the item must come back to the
        // same fitted bounds and not be fitted a second time with another result.
        document->undoManager().redo();
        EXPECT_EQ(document->documentSizeInPoints(), fittedSize);
        EXPECT_EQ(document->options(), c.options);
        EXPECT_EQ(text->bounds(), fitted);
        EXPECT_TRUE(document->isDocumentEdited());
        // The usable bounds are read after the redo and so belong to the new stock. The 0.01
        // allows for rounding in float arithmetic.
        const fnd::Rect u = document->documentUsableBounds();
        EXPECT_LE(fnd::maxX(text->bounds()), u.size.width + 0.01f) << "the item stays on the label";
        EXPECT_LE(fnd::maxY(text->bounds()), u.size.height + 0.01f);

        document->undoManager().undo();
        // The next case starts from the original label, so the test stops here if the item is not
        // back in its place.
        ASSERT_EQ(text->bounds(), before);
    }

    // A label with no items still gets its stock back.
    document->removeLabelItem(text.get());
    // The removed item is a step of its own. After this pass the setup has no item to fit, and its
    // own undo step must still hold the old size.
    nextPass();
    window->performCommand("editDocument:");
    setup.size = {3, 3};
    setup.options = 0;
    setup.didEnd(1);
    nextPass();
    document->undoManager().undo();
    EXPECT_EQ(document->documentSizeInPoints(), size);
}

TEST_F(WindowTest, ImportedRecordsArriveAsOneUndoStep)
{
    addFieldItem(document);
    nextPass();
    importer.records = {{{"Name", "Ada"}}, {{"Name", "Grace"}}};
    // Several importers share one command name, and the number passed with it tells them apart.
    // Only tag 1 has an importer here, so the same command is valid for 1 and refused for 2.
    ASSERT_TRUE(window->validateCommand("import:", window->commandAction("import:", 1)));
    EXPECT_FALSE(window->validateCommand("import:", window->commandAction("import:", 2))) << "no importer for tag 2";
    window->commandAction("import:", 1)->trigger();
    QDialog* sheet = importer.window();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), window.get());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Ending the sheet with 1 accepts it. Both records arrive together, and the drawer reloads
    // once for the whole import, not once for each record.
    sheet->done(1);
    EXPECT_EQ(document->labelData().size(), 2);
    EXPECT_EQ(drawer->reloads, 1);
    nextPass();
    // One undo takes the count from 2 straight to 0. With a step for each record, one would be
    // left.
    document->undoManager().undo();
    EXPECT_EQ(document->labelData().size(), 0);

    window->commandAction("import:", 1)->trigger();
    // The pointer from the first run is used again, so the importer's dialog must live on after it
    // has been closed once.
    sheet->done(0);
    EXPECT_EQ(document->labelData().size(), 0) << "Cancel adds nothing";
}

TEST_F(WindowTest, TheFrameComesBackUnlessItIsBadOrOffScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto& defaults = fnd::UserDefaults::standard();
    const QString key = "NSWindow Frame TRWindowController";
    const QRect kept(screen.x() + 20, screen.y() + 30, 700, 480);
    // The frame is stored together with the screen it belongs to. A new controller must read it
    // while it is being built, as the window below is never shown.
    defaults.setString(key, TRWindowFrameString(kept, screen));
    {
        TRWindowController again;
        EXPECT_EQ(again.geometry(), kept);
    }
    // While a side panel widens the window, the frame kept stays the window's own.
    {
        TRWindowController shown;
        shown.show();
        // The stored string is read after the window is shown and serves as the reference: it must
        // stay the same while the panel is open and change once the window is resized without it.
        const QString before = defaults.stringForKey(key);
        auto* panel = new QDockWidget(&shown);
        shown.addDockWidget(Qt::RightDockWidgetArea, panel);
        panel->show();
        // This resize stands for the room the panel takes. Storing it would bring the window back
        // 150 wider at the next start, even with no panel open.
        shown.resize(shown.width() + 150, shown.height());
        EXPECT_EQ(defaults.stringForKey(key), before);
        panel->hide();
        shown.resize(shown.width() - 100, shown.height());
        EXPECT_NE(defaults.stringForKey(key), before);
        // The stored text is parsed again with the list of screens and a minimum size of 1 by 1,
        // so neither limit interferes and the width must be the window's own.
        EXPECT_EQ(TRWindowFrameFromString(defaults.stringForKey(key), {screen}, {1, 1})->width(), shown.width());
    }
    // The cases cover text that is no frame, a negative width, a place far off the screen, an
    // empty value, too few numbers, and a word where a number belongs.
    for (const QString bad : {"garbage", "10 10 -5 300", "99999 99999 700 480 0 0 800 600", "", "1 2 3",
                              "10 10 700 480 x"}) {
        defaults.setString(key, bad);
        TRWindowController fresh;
        // Whatever was stored, the window must open with its top left corner on the screen and no
        // narrower than its minimum.
        EXPECT_TRUE(screen.contains(fresh.geometry().topLeft())) << qPrintable(bad);
        EXPECT_GE(fresh.width(), fresh.minimumWidth()) << qPrintable(bad);
    }
    // A frame kept on a larger screen: the window fits this one.
    const QRect large(screen.x() + 10, screen.y() + 10, screen.width() * 4, screen.height() * 4);
    // The stored frame is four times as wide and high as the screen. On a screen 800 wide that is
    // 3200, and the window must come back 800 wide.
    defaults.setString(key, TRWindowFrameString(large, large));
    {
        TRWindowController fitted;
        EXPECT_TRUE(screen.contains(fitted.geometry())) << fitted.geometry().width() << "x" << fitted.geometry().height();
        // The minimum size wins if it is larger than the screen in either direction, which is what
        // expandedTo() allows for.
        EXPECT_EQ(fitted.size(), screen.size().expandedTo(fitted.minimumSize()));
    }
}

TEST_F(WindowTest, AnEmptyReturnAddressIsFilledFromTheUsersCard)
{
    FakePreferences prefs;
    prefs.address = "Ada Lovelace\n12 St James's Square";
    // The sheet is set before the controller is built, because the address is filled in during
    // construction.
    TRPreferencesSheet::setShared(&prefs);
    auto& defaults = fnd::UserDefaults::standard();
    {
        TRWindowController w;
        EXPECT_EQ(defaults.stringForKey(kLabelReturnAddress), prefs.address);
    }
    // An address the user has already entered must survive the next start, although the card still
    // offers another one.
    defaults.setString(kLabelReturnAddress, "Mine");
    {
        TRWindowController w;
        EXPECT_EQ(defaults.stringForKey(kLabelReturnAddress), "Mine");
        EXPECT_TRUE(w.validateCommand("preferences:"));
    }
    // The fake is local to this test, so the shared pointer must not go on pointing to it.
    TRPreferencesSheet::setShared(nullptr);
}


// A clipboard nobody owns offers no format at all; Qt's text control would
// read the first of them. Nothing is pasted, nothing crashes, and Paste is
// offered only while the clipboard holds what the focused field takes.
TEST_F(WindowTest, PasteFromAnEmptyClipboardDoesNothingAndIsNotOffered)
{
    auto text = addFieldItem(document);
    nextPass();
    window->documentView()->selectAndEditFirstTextItem();
    TRTextView* editor = TRTextEditorFor(*text);
    ASSERT_TRUE(editor);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A QMimeData with nothing set has no formats, which gives the same state as a clipboard
    // without an owner. The clipboard takes ownership of the object.
    clipboard->setMimeData(new QMimeData);
    window->applicationDidUpdate();
    EXPECT_FALSE(window->commandAction("paste:")->isEnabled());
    EXPECT_FALSE(window->performCommand("paste:"));
    // From here the empty data reaches the editor by ways that do not pass the window's check: the
    // key, a direct call to paste() and a drop. The text must be unchanged after all of them.
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    editor->paste();
    QMimeData nothing;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &nothing, Qt::LeftButton, {});
    // The drop goes to the viewport, because a scrolling text widget receives its mouse and drop
    // events there and not on its outer frame.
    QApplication::sendEvent(editor->viewport(), &drop);
    EXPECT_EQ(editor->toPlainText(), "<<Name>>");

    clipboard->setText("Ada");
    window->applicationDidUpdate();
    EXPECT_TRUE(window->commandAction("paste:")->isEnabled());
    // The whole text is selected first, so the paste replaces it and the result is "Ada" alone.
    editor->selectAll();
    EXPECT_TRUE(window->performCommand("paste:"));
    EXPECT_EQ(editor->toPlainText(), "Ada");

    // The zoom field, a line edit, the same way.
    QLineEdit* zoom = window->findChild<QLineEdit*>("zoomText");
    ASSERT_TRUE(zoom);
    zoom->setFocus();
    clipboard->setMimeData(new QMimeData);
    // The focus is now in the zoom field, so the answer depends on that line edit and no longer on
    // the text editor.
    EXPECT_FALSE(window->validateCommand("paste:"));
    clipboard->setText("150");
    EXPECT_TRUE(window->validateCommand("paste:"));
    // The clipboard is shared by the whole process, so it is emptied for the tests that run after
    // this one.
    clipboard->clear();
}

// Return in the zoom field applies a typed zoom within the slider's range;
// anything else leaves the field showing the zoom in force.
TEST_F(WindowTest, TheZoomFieldTakesATypedZoom)
{
    QLineEdit* zoom = window->findChild<QLineEdit*>("zoomText");
    ASSERT_TRUE(zoom);
    QSlider* slider = window->zoomSlider();
    // The table below is built on these limits: "-5" and "12.9" come out as 25 and "100000" as
    // 400. If the slider's range changes, the rows must change with it.
    ASSERT_EQ(slider->minimum(), 25);
    ASSERT_EQ(slider->maximum(), 400);
    EXPECT_FALSE(zoom->isReadOnly());
    EXPECT_NE(zoom->focusPolicy(), Qt::NoFocus);
    // The rows depend on their order, as a refused entry keeps the zoom of the row before. "abc"
    // stays at 150, the empty text at 400, and "1e400", which is too large for a double, at 25.
    const struct {
        const char* typed;
        int zoom; // 0: the zoom before
    } rows[] = {{"150", 150}, {"abc", 0}, {"-5", 25}, {"100000", 400}, {"", 0}, {"75%", 75}, {"12.9", 25}, {"1e400", 0}, {"200", 200}};
    for (const auto& row : rows) {
        const int before = slider->value();
        zoom->setFocus();
        // The old text is removed with real keys, so typing does not add to it. The row with no
        // text needs this as well, since the field must really be empty when Return is pressed.
        zoom->selectAll();
        QTest::keyClick(zoom, Qt::Key_Backspace);
        QTest::keyClicks(zoom, row.typed);
        QTest::keyClick(zoom, Qt::Key_Return);
        const int expected = row.zoom ? row.zoom : before;
        EXPECT_EQ(slider->value(), expected) << row.typed;
        // Slider, canvas and field must agree after each row. The values are whole numbers, so
        // comparing them as float is exact.
        EXPECT_EQ(window->documentView()->scalePercent(), float(expected)) << row.typed;
        EXPECT_EQ(zoom->text(), QString::number(expected)) << row.typed;
    }
    // Typed and left without Return: the zoom in force shows again.
    zoom->setFocus();
    // The "9" is typed but not confirmed. Moving the focus to the canvas must drop it and show 200
    // again, the zoom left by the last row.
    QTest::keyClicks(zoom, "9");
    window->documentView()->setFocus();
    EXPECT_EQ(zoom->text(), "200");
    EXPECT_EQ(slider->value(), 200);
}

// Every standard command has its keys, also where the platform theme gives
// none (Save As on a plain X11 desktop and here).
TEST_F(WindowTest, EveryStandardCommandHasItsKeys)
{
    EXPECT_EQ(window->commandAction("saveDocumentAs:")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    const char* commands[] = {"newDocument:", "openDocument:", "performClose:", "saveDocument:", "saveDocumentAs:", "editDocument:",
                              "printDocument:", "terminate:", "undo:", "redo:", "cut:", "copy:", "paste:", "delete:",
                              "selectAll:", "preferences:", "underline:", "showHelp:"};
    // The list collects the keys met so far, so two commands with the same keys fail at the second
    // one. Qt runs neither action when a shortcut is ambiguous.
    QList<QKeySequence> seen;
    for (const char* command : commands) {
        QAction* action = window->commandAction(command);
        ASSERT_TRUE(action) << command;
        EXPECT_FALSE(action->shortcut().isEmpty()) << command;
        EXPECT_FALSE(seen.contains(action->shortcut())) << command << " shares its keys";
        seen << action->shortcut();
    }
    // Bold and italic share one command name, so the action is looked up by name and font mask
    // together.
    EXPECT_FALSE(window->commandAction("addFontTrait:", TRBoldFontMask)->shortcut().isEmpty());
    EXPECT_FALSE(window->commandAction("addFontTrait:", TRItalicFontMask)->shortcut().isEmpty());
}

// Each command is defined once: every menu and tool bar item names a command
// of the table, every item of the table shows in the menus as written there,
// and every command has someone to take it.
TEST_F(WindowTest, EveryMenuItemIsACommandOfTheTableAndEveryCommandIsInTheMenus)
{
    using Command = TRWindowController::Command;
    // The first list holds only what is in the menus, the second also what is in the tool bars.
    // Each item shown must name a known command, but a table entry counts as present only if a
    // menu has it.
    QList<QAction*> inMenus, shown;
    for (QAction* top : window->menuBar()->actions())
        if (QMenu* menu = top->menu())
            inMenus << menu->actions();
    shown = inMenus;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        shown << bar->actions();
    for (QAction* action : shown)
        if (!action->isSeparator()) {
            // The command name is kept as a property of the action, so the text on screen can be
            // translated or changed without breaking the lookup.
            EXPECT_TRUE(TRWindowController::commandNamed(action->property("command").toString()))
                << qPrintable(action->text()) << " names " << qPrintable(action->property("command").toString());
        }

    QStringList names;
    for (const Command& row : TRWindowController::commandTable()) {
        const QString name = row.name;
        EXPECT_FALSE(names.contains(name)) << qPrintable(name) << " is defined twice";
        names << name;
        EXPECT_TRUE(row.canvas || row.windowPerforms || row.byHandler) << qPrintable(name) << " is taken by nobody";
        EXPECT_FALSE(row.items.empty()) << qPrintable(name);
        for (const Command::Item& item : row.items) {
            // The name alone is not enough, because one command can have several items, such as
            // bold and italic. The data of the item has to match as well.
            const auto found = std::find_if(inMenus.begin(), inMenus.end(), [&](QAction* action) {
                return action->property("command").toString() == name && action->data() == item.data;
            });
            // The test stops here if there is no match, since the lines below use the iterator.
            ASSERT_NE(found, inMenus.end()) << qPrintable(name) << " " << item.title;
            if (name != TRCommand::Undo && name != TRCommand::Redo) { // these carry the action's name
                EXPECT_EQ((*found)->text(), fnd::localizedString("Localizable", item.title));
            }
            // An item without keys is compared too, so a shortcut set in a menu but missing in the
            // table is noticed.
            EXPECT_EQ((*found)->shortcut(), item.keys.sequence()) << item.title;
            EXPECT_EQ((*found)->isCheckable(), row.checkable) << item.title;
        }
    }
}

// A handler under a name no command has is refused aloud instead of doing nothing.
TEST_F(WindowTest, AHandlerForAMisspeltCommandIsRefusedAloud)
{
    // The list is static because a message handler is a plain function pointer, and only a lambda
    // without captures converts to one. It is cleared in case the test runs more than once in a
    // process.
    static QStringList criticals;
    criticals.clear();
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg)
            criticals << text;
    });
    int printed = 0;
    window->setCommandHandler("printDocumnet:", [&] { ++printed; });
    window->setCommandHandler("copy:", [&] { ++printed; }); // a command the views take, not a handler
    // The earlier handler is put back before the first assertion, so a failure that ends the test
    // early cannot leave this one installed.
    qInstallMessageHandler(before);
    // One message for each refused call: the misspelt name, and a command that exists but does not
    // take a handler. Neither function may ever run, so the counter stays at 0.
    ASSERT_EQ(criticals.size(), 2);
    EXPECT_TRUE(criticals[0].contains("printDocumnet:"));
    EXPECT_FALSE(window->validateCommand("printDocument:"));
    EXPECT_FALSE(window->performCommand("printDocumnet:"));
    EXPECT_EQ(printed, 0);
}

// Whatever sheet or alert ends over the window, the keyboard focus comes
// back where it was when the sheet came: the canvas, or the folder list the
// user was working in, so that the menu commands answer at once.
TEST_F(WindowTest, TheFocusComesBackOnceASheetEnds)
{
    auto item = addFieldItem(document);
    TRDocumentView* canvas = window->documentView();
    // The sheet gets a field of its own that takes the focus, so the focus has really left the
    // window before the sheet ends. The sheet is activated by hand, because Qt moves the focus
    // only within the active window.
    auto endSheet = [&](QDialog* sheet, bool accept) {
        QApplication::setActiveWindow(sheet);
        auto* field = new QLineEdit(sheet);
        field->show();
        field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field);
        accept ? sheet->accept() : sheet->reject();
    };
    // The focus may come back in a later pass of the event loop, so the check waits up to two
    // seconds instead of looking once.
    const auto focusIsBackOn = [](QWidget* w) {
        return QTest::qWaitFor([w] { return QApplication::focusWidget() == w; }, 2000);
    };

    // Any sheet (the printing sheet, an importer): a window-modal dialog on the window.
    for (bool accept : {true, false}) {
        canvas->setFocus();
        auto* sheet = new QDialog(window.get());
        // The dialog deletes itself after closing, so the pointer must not be used once endSheet
        // has returned.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        endSheet(sheet, accept);
        EXPECT_TRUE(focusIsBackOn(canvas)) << accept;
    }
    // With the focus back on the canvas, its commands must be offered without another click by the
    // user.
    canvas->selectLabelItem(item);
    window->applicationDidUpdate();
    EXPECT_TRUE(window->commandAction("copy:")->isEnabled());
    EXPECT_TRUE(window->commandAction("delete:")->isEnabled());

    // An error report, shown as a sheet by the window itself.
    canvas->setFocus();
    fnd::NotificationCenter::defaultCenter().post(TRErrorNotification, QStringLiteral("The label cannot be saved."), {});
    ASSERT_EQ(alerts().size(), 1u);
    QApplication::setActiveWindow(alerts()[0]);
    QTest::keyClick(alerts()[0], Qt::Key_Return);
    EXPECT_TRUE(focusIsBackOn(canvas));

    // The new-folder sheet goes back to its list.
    templateList()->view()->setFocus();
    // The focus was put on the folder list just before, so this sheet must return it there. A
    // window that always went back to the canvas would fail here.
    window->addToList();
    ASSERT_TRUE(window->newFolderWindow()->isVisible());
    endSheet(window->newFolderWindow(), false);
    EXPECT_TRUE(focusIsBackOn(templateList()->view()));
}
