/*
 * Drives the item inspector dialogs by clicking and typing into their widgets, then checks what
 * reached the label item, the user defaults and the undo stack. The dialog edits a copy of the
 * item: controls and sub-sheets write to that copy, OK carries it over to the item, and Cancel or
 * Escape drops it. The first fixture opens a controller directly on an item tied to a bare
 * document; the later one goes through the canvas and the shared inspector, where undo steps,
 * focus and lifetime matter as well. Widgets are looked up by object name, so renaming one in a
 * layout breaks the tests that use it.
 */
#include "TREditItemWindowController.h"

#include "../../document/canvas/CanvasTestSupport.h"
#include "KeyedArchiver.h"
#include "NotificationCenter.h"
#include "TRNotifications.h"
#include "SheetsTestSupport.h"
#include "TRAddressItem.h"
#include "TRBarcodeFonts.h"
#include "TRBarcodeItem.h"
#include "TRDocument.h"
#include "TREditItemBarcode.h"
#include "TREditItemText.h"
#include "TRFontService.h"
#include "TRFrameItem.h"
#include "TRImageItem.h"
#include "TRImageItemShellServices.h"
#include "TRLabelView.h"
#include "TRInstallSheets.h"
#include "TRTextItem.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Turns the whole item into bytes, so that two states can be compared in one step. A difference in
// whatever the item encodes shows up, without a getter for each property.
QByteArray archived(const TRLabelItem& item)
{
    fnd::KeyedArchiver archiver;
    archiver.encodeObject(&item, "item");
    return archiver.encodedData();
}

// Takes a snapshot by value of the stored defaults. A snapshot taken before the dialog opens can
// therefore be compared with one taken after it closes.
QMap<QString, QVariant> storedDefaults()
{
    QMap<QString, QVariant> stored;
    for (const QString& key : fnd::UserDefaults::standard().storedKeys())
        stored.insert(key, fnd::UserDefaults::standard().storedObjectForKey(key));
    return stored;
}

// Names not matched by an earlier branch end up as a TRImageItem, so a misspelt class name gives
// an image item and no error. The return address is given text here because its case in the table
// types none.
std::shared_ptr<TRLabelItem> makeItem(const QString& className)
{
    const fnd::Rect b = fnd::makeRect(10, 10, 120, 60);
    if (className == "TRTextItem")
        return std::make_shared<TRTextItem>(b);
    if (className == "TRReturnAddressItem") {
        auto item = std::make_shared<TRReturnAddressItem>(b);
        item->setContents(QString("1 Main Street"));
        return item;
    }
    if (className == "TRAddressItem")
        return std::make_shared<TRAddressItem>(b);
    if (className == "TRBarcodeItem")
        return std::make_shared<TRBarcodeItem>(b);
    if (className == "TRFrameItem")
        return std::make_shared<TRFrameItem>(b);
    return std::make_shared<TRImageItem>(b);
}

// Owns what an inspector needs around it. Members are destroyed in reverse order of declaration,
// so the controller goes first, then the widget its window is a child of, and last the document
// that the items point to. Keep that order when adding members.
class InspectorTest : public SheetTest {
public:
    void SetUp() override
    {
        SheetTest::SetUp();
        TRDocument::registerArchiveClasses();
        TRBarcodeItem::initializeClass();
        document = std::make_unique<TRDocument>(fnd::Size{4, 2}, fnd::Size{0.125f, 0.125f}, 0);
        parent.resize(400, 300);
        parent.show();
    }

    // Opens an inspector on an item that sits on the document.
    TREditItemWindowController& open(const std::shared_ptr<TRLabelItem>& item)
    {
        // The item receives a plain pointer to the fixture's document, so it must not be used with
        // that document after the test has ended.
        item->setDocument(document.get());
        // Assigning here destroys the controller of an earlier open(). References, widgets and
        // copies taken from that one are then gone, which is why the helpers below look them up
        // afresh through w().
        controller = TREditItemWindowController::controllerForClass(item->className());
        EXPECT_TRUE(controller->setLabelItemBeingEdited(item));
        // QWidget::setParent with flags replaces the window flags, so the present ones are passed
        // again together with Qt::Sheet. It also hides the widget, so it has to come before
        // open().
        controller->window()->setParent(&parent, controller->window()->windowFlags() | Qt::Sheet);
        // QDialog::open() shows the dialog as window-modal and returns at once, unlike exec(), so
        // the test can go on to press its controls.
        controller->window()->open();
        return *controller;
    }
    QDialog* w() const { return controller->window(); }
    // Searches from the inspector's window, and also finds fields that sit on its sub-sheets, such
    // as _serializationStart, because those are descendants of that window.
    template <class T>
    T* get(const char* name) const { return child<T>(w(), name); }
    // Chooses a menu entry as a user would. A missing title is a fatal failure, but ASSERT leaves
    // just this helper and the calling test runs on.
    void pick(const char* menu, const QString& title) const
    {
        auto* box = get<QComboBox>(menu);
        const int index = box->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        box->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the
        // user, so the signal is sent by hand for controllers that listen to it.
        emit box->activated(index);
    }
    // Selecting the text first makes the first key replace it. The rest is typed key by key, so
    // the controller's change handling runs on each partial text too.
    void typeData(const QString& text) const
    {
        get<QTextEdit>("_textView")->selectAll();
        QTest::keyClicks(get<QTextEdit>("_textView"), text);
    }
    // Backspace empties the field before typing, so the new text builds up from nothing. Typing
    // "1000" therefore passes through "1", "10" and "100", and checks made afterwards concern the
    // final text.
    void typeField(const char* name, const QString& text) const
    {
        auto* field = get<QLineEdit>(name);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // The controller of the kind being edited.
    template <class Kind>
    Kind& kind() const { return dynamic_cast<Kind&>(*controller); }
    TREditTextController& text() const { return kind<TREditTextController>(); }
    // The cast is unchecked: call this just while a barcode item is being edited. The reference
    // belongs to the current controller's copy and ends with it.
    TRBarcodeItem& copyBarcode() const { return static_cast<TRBarcodeItem&>(*controller->labelItemCopy()); }

    std::unique_ptr<TRDocument> document;
    QWidget parent;
    std::unique_ptr<TREditItemWindowController> controller;
};

// One row for each item class. The two functions belong together: applied has to expect exactly
// what poke sets, and poke must change something that is archived, because the test checks that
// the copy then differs from the item.
struct ClassCase {
    const char* className;
    std::function<void(InspectorTest&)> poke;   // changes some controls
    std::function<void(TRLabelItem&)> applied; // what OK must have put on the item
};

class EveryClassTest : public InspectorTest, public ::testing::WithParamInterface<ClassCase> {};

const ClassCase kClassCases[] = {
    {"TRTextItem",
     [](InspectorTest& t) {
         for (const char* control : {"_wraps", "_shrinksToFit", "_verticalAlignment8", "_horizontalAlignment1", "_serialization"})
             SheetTest::click(t.controller->window(), control);
         t.typeData("Two words");
     },
     [](TRLabelItem& item) {
         auto& text = static_cast<TRTextItem&>(item);
         EXPECT_EQ(text.formatting(), 8 | 16); // wrapping was on
         EXPECT_EQ(text.alignment(), TRTextAlignmentRight);
         EXPECT_EQ(text.contents().string(), "Two words");
         EXPECT_TRUE(text.isSerialized());
     }},
    {"TRReturnAddressItem",
     [](InspectorTest& t) {
         SheetTest::click(t.controller->window(), "_shrinksToFit");
         SheetTest::click(t.controller->window(), "_horizontalAlignment2");
     },
     [](TRLabelItem& item) { EXPECT_EQ(static_cast<TRTextItem&>(item).alignment(), TRTextAlignmentCenter); }},
    {"TRAddressItem", [](InspectorTest& t) { SheetTest::click(t.controller->window(), "_barcodeLocation2"); },
     [](TRLabelItem& item) { EXPECT_EQ(static_cast<TRAddressItem&>(item).barcodePosition(), 2); }},
    {"TRBarcodeItem",
     [](InspectorTest& t) {
         // The symbology comes first because the controls after it depend on it: Code 39 enables
         // both the check digit box and the bar width ratio, and the data is cut to suit the
         // symbology.
         t.pick("_symbologyMenu", "Code 39");
         t.typeData("ABC123");
         t.pick("_fontSizeMenu", "48");
         for (const char* control : {"_autoChecksum", "textHidden", "_horizontalAlignment1", "_verticalAlignment8"})
             SheetTest::click(t.controller->window(), control);
         t.pick("_barWidthRatio", "2.5");
     },
     [](TRLabelItem& item) {
         auto& barcode = static_cast<TRBarcodeItem&>(item);
         EXPECT_EQ(barcode.barcodeType(), TRBarcodeTypeCode39);
         EXPECT_EQ(barcode.contents().string(), "ABC123");
         EXPECT_EQ(barcode.font()->pointSizeF(), 48);
         EXPECT_FALSE(barcode.addCheckDigit());
         EXPECT_EQ(barcode.textLocation(), TRBarcodeTextNone);
         EXPECT_EQ(barcode.alignment(), TRTextAlignmentRight);
         EXPECT_EQ(barcode.formatting(), 8 | 16);
         EXPECT_EQ(barcode.barWidthRatio(), 2.5f);
     }},
    {"TRFrameItem",
     [](InspectorTest& t) {
         for (const char* control : {"_lineWidth2", "_lineType3", "_topBorder", "_rightBorder"})
             SheetTest::click(t.controller->window(), control);
     },
     [](TRLabelItem& item) {
         auto& frame = static_cast<TRFrameItem&>(item);
         EXPECT_EQ(frame.frameLineWidth(), 2.0f);
         EXPECT_EQ(frame.frameType(), TRFrameTypeSingle);
         EXPECT_EQ(frame.frameStyle(), 3);
         // The frame starts with its edges visible, so the two border clicks switch edges 1 and 2
         // off while 0 and 3 stay on.
         const bool edges[] = {true, false, false, true};
         for (int edge = 0; edge < 4; ++edge)
             EXPECT_EQ(frame.frameVisibleForEdge(edge), edges[edge]) << edge;
     }},
    {"TRImageItem",
     [](InspectorTest& t) {
         SheetTest::click(t.controller->window(), "scalePercent");
         t.typeField("_scalingFactor", "50");
         SheetTest::click(t.controller->window(), "sourcePasteboard");
         // The sliders hold whole thousandths: 1500 has to arrive on the item as 1.5 and 250 as
         // 0.25.
         t.get<QSlider>("_brightness")->setValue(1500);
         t.get<QSlider>("_contrast")->setValue(250);
     },
     [](TRLabelItem& item) {
         auto& image = static_cast<TRImageItem&>(item);
         EXPECT_EQ(image.scaleMethod(), TRScaleMethodPercent);
         EXPECT_EQ(image.scaleFactor(), 50.0f);
         EXPECT_EQ(image.captureMethod(), TRCaptureMethodPasteboard);
         EXPECT_EQ(image.brightness(), 1.5f);
         EXPECT_EQ(image.contrast(), 0.25f);
     }},
};

} // namespace

// Runs the same poke twice on fresh items, first ended by Cancel and then by OK. Cancel must leave
// both the item's archive and the stored defaults as they were; OK must pass the row's own checks.
TEST_P(EveryClassTest, CancelLeavesTheItemAndTheDefaultsOKAppliesTheControls)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        auto item = makeItem(GetParam().className);
        // Taken before open(), so the comparison after Cancel also catches a change to the item
        // made by merely opening the inspector on it.
        const QByteArray before = archived(*item);
        const auto defaultsBefore = storedDefaults();
        open(*&item);
        GetParam().poke(*this);
        // Without this check the Cancel half would prove nothing, since a poke that missed its
        // controls would leave the item unchanged too.
        EXPECT_NE(archived(*controller->labelItemCopy()), archived(*item)) << "the copy follows the controls";
        click(w(), ok ? "_okButton" : "cancelButton");
        // The fixture still owns the controller here, so the window can be asked about its state
        // after it has closed.
        EXPECT_FALSE(w()->isVisible());
        if (ok) {
            GetParam().applied(*item);
        } else {
            EXPECT_EQ(archived(*item), before);
            EXPECT_EQ(storedDefaults(), defaultsBefore);
        }
    }
}

// The class name becomes the end of the test's name. Googletest needs these to be unique and made
// of letters, digits or underscores, so a second row for the same class would need another naming
// rule.
INSTANTIATE_TEST_SUITE_P(Inspector, EveryClassTest, ::testing::ValuesIn(kClassCases),
                         [](const auto& info) { return std::string(info.param.className); });

// Works without open(), so the window is not shown and the item has no document. The expected side
// is the smallest of the item's non-zero sides and the preview's 100: 200 by 50 gives 50, 0 by 40
// gives 40, and 0 by 0 leaves 100.
TEST_F(InspectorTest, PreviewFitsTheCopyAndDrawsAsOnScreen)
{
    const struct {
        fnd::Rect bounds;
        fnd::Size shown;
    } rows[] = {
        {fnd::makeRect(0, 0, 200, 50), {50, 50}},
        {fnd::makeRect(0, 0, 0, 40), {40, 40}}, // a side of 0 lets the other decide
        {fnd::makeRect(0, 0, 0, 0), {100, 100}},
    };
    for (const auto& row : rows) {
        auto item = std::make_shared<TRFrameItem>(row.bounds);
        controller = TREditItemWindowController::controllerForClass("TRFrameItem");
        // The preview gets its size before the item is set, because the fitting takes place in
        // setLabelItemBeingEdited() and the last row has nothing but this size to go by.
        controller->preview()->setFixedSize(100, 100);
        ASSERT_TRUE(controller->setLabelItemBeingEdited(item));
        EXPECT_EQ(controller->preview()->boundsRect().size, row.shown);
        EXPECT_EQ(controller->labelItemCopy()->bounds().size, row.shown);
        // Inside its frame the preview draws as on screen, barcode placeholders included.
        EXPECT_FALSE(controller->preview()->isBeingPrinted());
    }
}

TEST_F(InspectorTest, StyleMenuAndTraits)
{
    auto item = std::make_shared<TRTextItem>(fnd::makeRect(0, 0, 120, 40));
    item->setContents(TextStorage("Hello", {fontWithFamily("DejaVu Sans", TRBoldFontMask, 12), {}, 0, {}}));
    open(item);
    // Bold on bold asks for unbold; the regular face then asks for bold again.
    text().addFontTrait(TRFontTraits::Bold);
    EXPECT_EQ(text().tag(), TRFontTraits::Unbold);
    EXPECT_FALSE(text().selectedFontInView().bold());
    text().addFontTrait(TRFontTraits::Bold);
    EXPECT_EQ(text().tag(), TRFontTraits::Bold);
    // An upright face shows Italic unchecked (its mask holds unitalic).
    emit text().styleMenu()->aboutToShow();
    const QList<QAction*> items = text().styleMenu()->actions();
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());

    // Underline follows the first character and restyles the whole text.
    TextStorage mixed("ab", {fontWithFamily("DejaVu Sans", 0, 12), {}, 1, {}});
    mixed.setAttributes({fontWithFamily("DejaVu Serif", 0, 20), {}, 0, {}}, 1, 1);
    item->setContents(mixed);
    open(item);
    text().underline();
    click(w(), "_okButton");
    EXPECT_EQ(item->contents().runs().size(), 1);
    // Index 1 is "b", the character that was different before. "a" was underlined, so the command
    // switches underlining off, and "b" takes the Sans family of "a" as well.
    EXPECT_EQ(item->contents().attributesAt(1).underline, 0);
    EXPECT_EQ(item->contents().attributesAt(1).font->family(), "DejaVu Sans");

    // A family chosen at an insertion point restyles the whole text like its first character.
    item->setContents(mixed);
    open(item);
    // The cursor stands next to "b", with nothing selected. The result still has underline 1,
    // which comes from "a", so the first character is the model and not the one beside the cursor.
    get<QTextEdit>("_textView")->moveCursor(QTextCursor::End);
    pick("_fontMenu", "DejaVu Serif");
    pick("_fontSizeMenu", "18");
    click(w(), "_okButton");
    ASSERT_EQ(item->contents().runs().size(), 1);
    EXPECT_EQ(item->contents().attributesAt(1).font->family(), "DejaVu Serif");
    EXPECT_EQ(item->contents().attributesAt(1).font->pointSizeF(), 18);
    EXPECT_EQ(item->contents().attributesAt(1).underline, 1);

    // Empty text: Helvetica 12, not underlined.
    item->setContents(QString());
    open(item);
    EXPECT_EQ(text().selectedFontInView().pointSizeF(), 12);
    EXPECT_FALSE(text().underlineStateOfTextInView());
}

// Depends on the fonts of the machine. It runs where Helvetica is not installed and the family
// drawn in its place has a bold face, and is skipped elsewhere.
TEST_F(InspectorTest, AFamilyTheSystemLacksOffersTheStylesOfTheFaceThatDrawsIt)
{
    // Texts start in Helvetica, which this system draws with another family.
    const QFont helvetica = fontWithFamily("Helvetica", 0, 12);
    // QFontInfo reports the family really used for drawing, whereas QFont::family() would just
    // repeat the name that was requested.
    const QString drawing = QFontInfo(helvetica).family();
    if (!QFontDatabase::styles("Helvetica").isEmpty() || !(availableTraitsOfFamily(drawing) & TRFontTraits::Bold))
        GTEST_SKIP() << "Helvetica is installed, or is drawn without a bold face";
    auto item = std::make_shared<TRTextItem>(fnd::makeRect(0, 0, 120, 40));
    item->setContents(TextStorage("Hello", {helvetica, {}, 0, {}}));
    open(item);
    emit text().styleMenu()->aboutToShow();
    // This pointer is used again after the second aboutToShow, so the menu has to update its
    // actions in place; rebuilding them would leave the pointer dangling.
    QAction* bold = text().styleMenu()->actions()[0];
    EXPECT_TRUE(bold->isEnabled());
    EXPECT_FALSE(bold->isChecked());
    bold->trigger();
    EXPECT_TRUE(text().selectedFontInView().bold());
    emit text().styleMenu()->aboutToShow();
    EXPECT_TRUE(bold->isChecked());
}

// Covers three things in turn: switching numbering off keeps its token and start, the setup
// sheet's Cancel restores the copy, and counting wraps at the end of the 32-bit range.
TEST_F(InspectorTest, SerialNumbering)
{
    auto item = std::make_shared<TRTextItem>(fnd::makeRect(0, 0, 120, 40));
    item->setIsSerialized(true);
    item->setSerializationToken("###");
    item->setSerializationStart(7);
    open(item);
    // Off on OK keeps the numbering's settings.
    click(w(), "_serialization");
    click(w(), "_okButton");
    EXPECT_FALSE(item->isSerialized());
    EXPECT_EQ(item->serializationToken(), "###");
    EXPECT_EQ(item->serializationStart(), 7);

    // The sub-sheet's Cancel takes back what its fields put on the copy.
    item->setIsSerialized(true);
    open(item);
    click(w(), "_serializationSetup");
    QDialog* sheet = kind<TREditTextItemController>().serializationWindow();
    ASSERT_TRUE(sheet->isVisible());
    typeField("_serializationStart", "41");
    // The field writes to the copy while it is being typed in, before the sub-sheet is confirmed.
    // That is why its Cancel has something to undo.
    EXPECT_EQ(static_cast<TRTextItem&>(*controller->labelItemCopy()).serializationStart(), 41);
    typeField("_serializationNumDigits", "1001");
    EXPECT_FALSE(child<QPushButton>(sheet, "serialOKButton")->isEnabled());
    // A valid digit count goes back in first, so that the next disabled OK button can be put down
    // to the increment. 4294967296 is 2 to the power 32, too large for a 32-bit number.
    typeField("_serializationNumDigits", "6");
    typeField("_serializationIncrement", "4294967296");
    EXPECT_FALSE(child<QPushButton>(sheet, "serialOKButton")->isEnabled());
    click(sheet, "serialCancelButton");
    EXPECT_EQ(static_cast<TRTextItem&>(*controller->labelItemCopy()).serializationStart(), 7);
    EXPECT_EQ(get<QLineEdit>("_serializationStart")->text(), "7");
    EXPECT_EQ(get<QLineEdit>("_serializationIncrement")->text(), "1");
    // Confirming the inspector after the sub-sheet was cancelled shows that 41 is really gone from
    // the copy and not just from the fields.
    click(w(), "_okButton");
    EXPECT_EQ(item->serializationStart(), 7);

    // Numbers past the largest 32-bit one go on from the smallest.
    item->setSerializationStart(2147483647);
    item->serialize();
    // With an increment of 1, 2147483647 goes on to the smallest int. It is written as a
    // subtraction because 2147483648 does not fit in an int, so the minus sign would be applied to
    // a wider type.
    EXPECT_EQ(item->serializationStart(), -2147483647 - 1);
}

TEST_F(InspectorTest, BarcodeDataIsCutForItsSymbology)
{
    auto item = std::make_shared<TRBarcodeItem>(fnd::makeRect(0, 0, 200, 80));
    open(item);
    pick("_symbologyMenu", "Code 39");
    // Pasted in one piece: the line feed and what follows go.
    get<QTextEdit>("_textView")->textCursor().insertText("12345\n678");
    EXPECT_EQ(get<QTextEdit>("_textView")->toPlainText(), "12345");
    EXPECT_EQ(copyBarcode().contents().string(), "12345");

    const struct {
        const char* symbology;
        // Keep the limits in falling order. The text is set once and each pick shortens what the
        // last one left, from 2500 to 2300, then 1800, then 200; a larger limit after a smaller
        // one would find too little text.
        int length;
    } cuts[] = {{"DataMatrix", 2300}, {"PDF417", 1800}, {"MaxiCode", 200}};
    get<QTextEdit>("_textView")->setPlainText(QString(2500, QLatin1Char('7')));
    for (const auto& cut : cuts) {
        pick("_symbologyMenu", cut.symbology);
        EXPECT_EQ(get<QTextEdit>("_textView")->toPlainText().size(), cut.length) << cut.symbology;
        EXPECT_EQ(copyBarcode().contents().length(), cut.length);
        EXPECT_FALSE(get<QCheckBox>("_autoChecksum")->isEnabled());
        EXPECT_FALSE(get<QPushButton>("_barcodeOptionsButton")->isEnabled());
    }
    // A character beyond the basic plane at the limit is not split.
    get<QTextEdit>("_textView")->setPlainText(QString(199, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + "b");
    EXPECT_EQ(get<QTextEdit>("_textView")->toPlainText(), QString(199, QLatin1Char('a')));
}

TEST_F(InspectorTest, BarcodeSymbologiesAndOptions)
{
    auto item = std::make_shared<TRBarcodeItem>(fnd::makeRect(0, 0, 200, 80));
    item->setBarcodeType(TRBarcode2DTypeMaxiCode, true);
    open(item);
    EXPECT_EQ(get<QComboBox>("_symbologyMenu")->currentText(), "MaxiCode");
    // The human-readable text's families: fixed-pitch, sorted, no barcode fonts, Monaco at the end.
    QStringList families;
    for (int i = 0; i < get<QComboBox>("_fontMenu")->count(); ++i)
        families << get<QComboBox>("_fontMenu")->itemText(i);
    // Fatal on purpose, since last() and removeLast() must not be called on an empty list. Monaco
    // is then taken off because it stands outside the sorted order.
    ASSERT_FALSE(families.isEmpty());
    EXPECT_EQ(families.last(), "Monaco");
    families.removeLast();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    for (const QString& family : families) {
        EXPECT_TRUE(availableTraitsOfFamily(family) & TRFontTraits::FixedPitch) << family.toStdString();
        EXPECT_FALSE(isBarcodeFontFamily(family)) << family.toStdString();
    }
    pick("_symbologyMenu", "UPC-E");
    EXPECT_EQ(copyBarcode().barcodeType(), 5);
    EXPECT_FALSE(copyBarcode().is2D());

    // Check digit and ratio by symbology; the narrowest bar is never offered.
    const struct {
        const char* symbology;
        bool checkDigit, ratio;
    } rows[] = {{"Code 128", false, false}, {"USS-I 2/5", false, true}, {"Code 39", true, true},
                {"USS Codabar", true, true}, {"EAN-13", true, false}};
    // Ticked once, before the loop. Code 128 and USS-I 2/5 disable the box and the copy reports no
    // check digit, yet Code 39 in the third row expects it again without a new click, so the
    // setting must survive while it does not apply.
    get<QCheckBox>("_autoChecksum")->setChecked(true);
    for (const auto& row : rows) {
        pick("_symbologyMenu", row.symbology);
        EXPECT_EQ(get<QCheckBox>("_autoChecksum")->isEnabled(), row.checkDigit) << row.symbology;
        EXPECT_EQ(copyBarcode().addCheckDigit(), row.checkDigit) << row.symbology;
        EXPECT_EQ(get<QComboBox>("_barWidthRatio")->isEnabled(), row.ratio) << row.symbology;
        EXPECT_FALSE(get<QComboBox>("_barWidthMinimum")->isEnabled());
    }
    click(w(), "textHidden");
    EXPECT_FALSE(get<QComboBox>("_fontMenu")->isEnabled());

    // Options sub-sheet: revert applies at once, Cancel takes it back.
    pick("_symbologyMenu", "Code 39");
    click(w(), "_barcodeOptionsButton");
    QDialog* options = kind<TREditBarcodeItemController>().barcodeOptionsWindow();
    ASSERT_TRUE(options->isVisible());
    pick("_barWidthRatio", "3.0");
    EXPECT_EQ(copyBarcode().barWidthRatio(), 3.0f);
    click(options, "optionsCancelButton");
    EXPECT_EQ(copyBarcode().barWidthRatio(), 2.0f);
    // The menu has to go back along with the copy; the entry carrying 4 is the one for a ratio of
    // 2.0.
    EXPECT_EQ(get<QComboBox>("_barWidthRatio")->currentData().toInt(), 4);
}

// A size of 37 and a ratio of 2.25 match no menu entry, so both menus show no choice, index -1. OK
// has to leave such values alone instead of writing something for the missing choice.
TEST_F(InspectorTest, BarcodeValuesTheControlsDoNotOfferStayTheItems)
{
    auto item = std::make_shared<TRBarcodeItem>(fnd::makeRect(0, 0, 200, 80));
    item->setBarcodeType(TRBarcodeTypeCode39, false);
    item->setContents(QString("123"));
    QFont font = *item->font();
    font.setPointSizeF(37);
    item->setFont(font);
    item->setBarWidthRatio(2.25f);
    item->setAddCheckDigit(true);
    open(item);
    EXPECT_TRUE(get<QCheckBox>("_autoChecksum")->isChecked());
    EXPECT_EQ(get<QComboBox>("_fontSizeMenu")->currentIndex(), -1);
    EXPECT_EQ(get<QComboBox>("_barWidthRatio")->currentIndex(), -1);
    click(w(), "_okButton");
    EXPECT_EQ(item->font()->pointSizeF(), 37);
    EXPECT_EQ(item->barWidthRatio(), 2.25f);
    EXPECT_TRUE(item->addCheckDigit());
    EXPECT_EQ(item->encodingErrorMessage(), "");
}

// Widths snap to the nearer of the two cells, 0.9 and 2.0. 1.2 is 0.3 from 0.9 and 0.8 from 2.0,
// so it becomes 0.9; 1.5 is 0.6 and 0.5 away, so it becomes 2.0. OK writes the snapped width even
// though no control was touched.
TEST_F(InspectorTest, FrameWidthsAndDoubleLines)
{
    const struct {
        float width;
        int type;
        int widthCell, typeCell;
        float confirmedWidth;
    } rows[] = {{1.2f, 0, 1, 1, 0.9f}, {1.5f, 0, 2, 1, 2.0f}, {0.9f, 1, 1, 4, 0.9f}};
    for (const auto& row : rows) {
        auto item = std::make_shared<TRFrameItem>(fnd::makeRect(0, 0, 50, 50));
        item->setFrameLineWidth(row.width);
        item->setFrameType(row.type);
        item->setFrameStyle(2);
        open(item);
        EXPECT_EQ(get<QButtonGroup>("_lineWidth")->checkedId(), row.widthCell);
        // For type 0 the checked cell equals the frame style, here 2. Type 1 has cell 4 to itself,
        // whatever style the item came with.
        EXPECT_EQ(get<QButtonGroup>("_lineType")->checkedId(), row.type == 1 ? 4 : 2);
        click(w(), "_okButton");
        EXPECT_EQ(item->frameLineWidth(), row.confirmedWidth);
        EXPECT_EQ(item->frameType(), row.type);
        // The style goes in as 2 for each row. Confirming type 1 resets it to 1, while type 0
        // keeps it.
        EXPECT_EQ(item->frameStyle(), row.type == 1 ? 1 : 2);
    }
}

TEST_F(InspectorTest, EscapeIsCancelForTheInspectorAndItsSubSheets)
{
    auto item = std::make_shared<TRBarcodeItem>(fnd::makeRect(0, 0, 200, 80));
    item->setBarcodeType(TRBarcodeTypeCode39, false);
    const QByteArray before = archived(*item);
    std::vector<int> codes;
    // The callback writes to a local vector, while the controller lives on in the fixture after
    // the test body. The inspector is therefore ended before the body returns.
    open(item).setDidEnd([&codes](int code) { codes.push_back(code); });
    click(w(), "_barcodeOptionsButton");
    pick("_barWidthRatio", "3.0");
    QTest::keyClick(kind<TREditBarcodeItemController>().barcodeOptionsWindow(), Qt::Key_Escape);
    EXPECT_FALSE(kind<TREditBarcodeItemController>().barcodeOptionsWindow()->isVisible());
    EXPECT_EQ(copyBarcode().barWidthRatio(), 2.0f);
    // Still empty, so Escape ended just the sub-sheet and was not passed on to the inspector
    // beneath it.
    EXPECT_TRUE(codes.empty());
    // Leaves an unconfirmed change on the copy, so that the final archive comparison has something
    // to catch if Escape were to apply it.
    pick("_symbologyMenu", "EAN-13");
    QTest::keyClick(w(), Qt::Key_Escape);
    EXPECT_EQ(codes, std::vector<int>{0});
    EXPECT_FALSE(w()->isVisible());
    EXPECT_EQ(archived(*item), before);
}

namespace {

// Services that answer without panels or a camera.
class FakeImageServices : public TRImageItemServices {
public:
    bool hasCamera() override { return true; }
    std::optional<QString> runOpenPanel(TRView&, const QStringList&) override { return path; }
    void runCameraSheet(TRView&, std::function<void(int, const QImage&)> didEnd) override { didEnd(1, frame); }
    QImage pasteboardImage() override { return QImage(); }
    std::optional<QString> path;
    QImage frame;
};

} // namespace

TEST_F(InspectorTest, PercentAndPictureImport)
{
    FakeImageServices services;
    // The shared services are held by plain pointer to a local object, so they are reset to null
    // before the test returns.
    TRImageItemServices::setShared(&services);
    auto item = std::make_shared<TRImageItem>(fnd::makeRect(0, 0, 80, 80));
    item->setScaleMethod(TRScaleMethodPercent);
    item->setScaleFactor(40);
    open(item);
    const struct {
        const char* text;
        bool ok;
    } rows[] = {{"999.5", true}, {"1000", false}, {"0", false}, {"abc", false}, {"12", true}};
    for (const auto& row : rows) {
        typeField("_scalingFactor", row.text);
        EXPECT_EQ(get<QPushButton>("_okButton")->isEnabled(), row.ok) << row.text;
    }
    // Leaves a bad factor in the field for the rest of this part. The imports below have to work
    // regardless of it.
    typeField("_scalingFactor", "abc");
    // Camera OK before any frame, a cancelled panel and an empty clipboard bring no picture.
    click(w(), "sourceCamera");
    click(w(), "_importButton");
    click(w(), "sourceFile");
    click(w(), "_importButton");
    click(w(), "sourcePasteboard");
    click(w(), "_importButton");
    EXPECT_EQ(controller->labelItemCopy()->className(), "TRImageItem");
    EXPECT_FALSE(static_cast<TRImageItem&>(*controller->labelItemCopy()).image());
    // A frame from the camera goes to the copy, and to the item on OK.
    services.frame = QImage(8, 8, QImage::Format_RGB32);
    services.frame.fill(Qt::black);
    click(w(), "sourceCamera");
    click(w(), "_importButton");
    EXPECT_TRUE(static_cast<TRImageItem&>(*controller->labelItemCopy()).image());
    EXPECT_FALSE(item->image());
    // The OK button is disabled by "abc", so a click would do nothing; calling the handler
    // directly tests what happens if confirming gets through anyway. The picture arrives, but the
    // factor stays 40, not the 12 typed earlier.
    controller->dialogFinished(get<QPushButton>("_okButton"));
    EXPECT_TRUE(item->image());
    EXPECT_EQ(item->scaleFactor(), 40.0f) << "a factor out of range is not taken";
    TRImageItemServices::setShared(nullptr);

    // Without a camera the camera source cannot import.
    qputenv("TRV_CAMERA", "none");
    TRImageItemShellServices shellServices;
    TRImageItemServices::setShared(&shellServices);
    open(item);
    click(w(), "sourceCamera");
    EXPECT_FALSE(get<QPushButton>("_importButton")->isEnabled());
    click(w(), "sourceFile");
    EXPECT_TRUE(get<QPushButton>("_importButton")->isEnabled());
    TRImageItemServices::setShared(nullptr);
    qunsetenv("TRV_CAMERA");
}

// ---- Through the canvas

class CanvasInspectorTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        TRInstallSheets();
    }
    // Takes the inspector out of its shared place again, so tests that follow do not inherit it
    // from this fixture.
    void TearDown() override { TRItemInspector::setShared(nullptr); }
    // The inspector showing now; one that ended goes at the end of the event pass.
    QDialog* sheet(const char* name) const
    {
        for (QDialog* dialog : clip.window()->findChildren<QDialog*>(name)) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    // Carries out pending deleteLater() calls at once. Qt holds these back until control returns
    // to the event loop, which does not happen by itself within a test body.
    static void endOfPass() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Creating an item and setting its width in the inspector must undo as a single step, leaving
// nothing more to undo. Editing it later is a step of its own that restores the old width, from
// 0.9 back to 2.0.
TEST_F(CanvasInspectorTest, NewItemIsOneStepAndAnEditIsAModifyStep)
{
    ASSERT_TRUE(view->newItem("TRFrameItem"));
    QDialog* inspector = sheet("TRFrameItem");
    ASSERT_TRUE(inspector && inspector->isVisible());
    QTest::mouseClick(inspector->findChild<QAbstractButton*>("_lineWidth2"), Qt::LeftButton);
    QTest::mouseClick(inspector->findChild<QPushButton*>("_okButton"), Qt::LeftButton);
    ASSERT_EQ(document->labelItems().size(), 1u);
    // This shared pointer keeps the frame alive while undo has taken it off the document. Redo
    // must bring back the same object, because the test goes on to select and edit it through this
    // pointer.
    auto frame = std::static_pointer_cast<TRFrameItem>(document->labelItems().front());
    EXPECT_EQ(frame->frameLineWidth(), 2.0f);
    EXPECT_EQ(undo().undoActionName(), "Create Frame");
    undo().undo();
    EXPECT_TRUE(document->labelItems().empty());
    EXPECT_FALSE(undo().canUndo());
    undo().redo();
    nextPass();

    view->selectLabelItem(frame);
    view->editItem();
    inspector = sheet("TRFrameItem");
    ASSERT_TRUE(inspector && inspector->isVisible());
    QTest::mouseClick(inspector->findChild<QAbstractButton*>("_lineWidth1"), Qt::LeftButton);
    QTest::mouseClick(inspector->findChild<QPushButton*>("_okButton"), Qt::LeftButton);
    EXPECT_EQ(frame->frameLineWidth(), 0.9f);
    EXPECT_EQ(undo().undoActionName(), "Modify Frame");
    undo().undo();
    EXPECT_EQ(frame->frameLineWidth(), 2.0f);
    endOfPass(); // the controller goes
    EXPECT_TRUE(clip.window()->findChildren<QDialog*>("TRFrameItem").isEmpty());
}

// The window's commands (copy, delete, select all) go to the focused canvas:
// once a sheet ends, whichever way, the canvas has the focus again.
TEST_F(CanvasInspectorTest, TheCanvasHasTheFocusOnceASheetEnds)
{
    QApplication::setActiveWindow(clip.window());
    view->setFocus();
    const auto endWith = [&](const char* button) {
        QDialog* inspector = sheet("TRFrameItem");
        ASSERT_TRUE(inspector && inspector->isVisible());
        // The focus is moved into the inspector and onto the button first, so the canvas really
        // loses it. Its return may take some event passes, hence the wait of up to a second.
        QApplication::setActiveWindow(inspector);
        inspector->findChild<QPushButton*>(button)->setFocus();
        QTest::mouseClick(inspector->findChild<QPushButton*>(button), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view; }, 1000)) << button;
    };
    ASSERT_TRUE(view->newItem("TRFrameItem"));
    endWith("_okButton");
    ASSERT_EQ(document->labelItems().size(), 1u);
    view->editItem();
    endWith("cancelButton");
    ASSERT_TRUE(view->newItem("TRFrameItem"));
    endWith("cancelButton");
    // The first item stays, and cancelling the second new one leaves no trace on the document.
    EXPECT_EQ(document->labelItems().size(), 1u);
}

// A new text item opens with its placeholder selected, so typing replaces
// it; the preview follows the typing; the Text field pastes nothing from a
// clipboard without formats and reads no text from before an edit.
TEST_F(CanvasInspectorTest, TypingIntoANewTextItemReplacesItsPlaceholder)
{
    QStringList warnings;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything. The
    // static pointer gives it access to the local list and is set back to null before that list
    // goes away.
    static QStringList* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (sink)
            *sink << message;
    });
    ASSERT_TRUE(view->newItem("TRTextItem"));
    QDialog* inspector = sheet("TRTextItem");
    ASSERT_TRUE(inspector && inspector->isVisible());
    QApplication::setActiveWindow(inspector);
    auto* text = inspector->findChild<QTextEdit*>("_textView");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), "Type text here");
    EXPECT_EQ(text->textCursor().selectedText(), "Type text here");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == text; }, 1000));

    auto* preview = inspector->findChild<TRLabelView*>("_customView");
    ASSERT_TRUE(preview && preview->labelItems().size() == 1);
    // Taken once and read after each edit, so the preview has to keep this very item while the
    // text changes and not swap in a new one.
    auto* shown = dynamic_cast<TRTextItem*>(preview->labelItems()[0].get());
    ASSERT_TRUE(shown);
    QTest::keyClicks(text, "Hello");
    EXPECT_EQ(text->toPlainText(), "Hello");
    EXPECT_EQ(shown->contents().string(), "Hello") << "the preview follows the typing";

    // An empty QMimeData offers no formats at all. The clipboard takes ownership of it, so it is
    // not deleted here.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text->toPlainText(), "Hello");
    // Select all, then one letter: the selection handlers read the text as it is now.
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(text, "W");
    EXPECT_EQ(shown->contents().string(), "W");
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(shown->contents().string(), "");
    QTest::keyClicks(text, "Hi");

    QTest::mouseClick(inspector->findChild<QPushButton*>("_okButton"), Qt::LeftButton);
    qInstallMessageHandler(previous);
    sink = nullptr;
    ASSERT_EQ(document->labelItems().size(), 1u);
    EXPECT_EQ(static_cast<TRTextItem&>(*document->labelItems()[0]).contents().string(), "Hi");
    // Qt prints such a warning when a text cursor is placed beyond the end of the text, which is
    // how a handler working with a stale, longer text would give itself away.
    EXPECT_TRUE(warnings.filter("out of range").isEmpty()) << warnings.join('\n').toStdString();
    QGuiApplication::clipboard()->clear();

    // An item already on the label opens with its text as it was, not selected.
    view->selectLabelItem(document->labelItems()[0]);
    view->editItem();
    inspector = sheet("TRTextItem");
    ASSERT_TRUE(inspector);
    EXPECT_FALSE(inspector->findChild<QTextEdit*>("_textView")->textCursor().hasSelection());
    QTest::mouseClick(inspector->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
}

TEST_F(CanvasInspectorTest, AnItemThatCannotBeCopiedOpensNoSheet)
{
    std::vector<int> codes;
    QStringList errors;
    const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
        TRErrorNotification, [&errors](const fnd::Notification& n) { errors << n.object.toString(); });
    auto box = std::make_shared<BoxItem>(fnd::makeRect(0, 0, 10, 10)); // no inspector layout
    TRItemInspector::shared()->beginSheet(clip.window(), box, false, [&codes](int code) { codes.push_back(code); });
    // The callback has run by the time beginSheet() returns, with the same code as Cancel, so a
    // caller waiting for the end of the sheet is not left hanging. One error notification goes
    // with it.
    EXPECT_EQ(codes, std::vector<int>{0});
    EXPECT_EQ(errors.size(), 1);
    // The observer refers to the local errors list, so it is removed before that list goes out of
    // scope.
    fnd::NotificationCenter::defaultCenter().removeObserver(observer);
}

// Deleting the window must take the dialog along without reporting an end, and the edit made on
// the copy is lost. The item's use count of 1 shows that neither the controller nor its callbacks
// still hold it.
TEST_F(CanvasInspectorTest, TheWindowGoingWhileTheInspectorShowsTakesTheInspector)
{
    auto* documentWindow = new QWidget;
    documentWindow->show();
    auto frame = std::make_shared<TRFrameItem>(fnd::makeRect(0, 0, 40, 40));
    bool ended = false;
    TRItemInspector::shared()->beginSheet(documentWindow, frame, false, [&ended](int) { ended = true; });
    // A QPointer turns null when its object is deleted, so the check after the deletion does not
    // touch freed memory.
    QPointer<QDialog> inspector = documentWindow->findChild<QDialog*>("TRFrameItem");
    ASSERT_TRUE(inspector && inspector->isVisible());
    QTest::mouseClick(inspector->findChild<QAbstractButton*>("_lineWidth2"), Qt::LeftButton);
    delete documentWindow;
    // The controller is released in a deferred step, so the use count below is reliable once that
    // step has run.
    endOfPass();
    EXPECT_FALSE(inspector);
    EXPECT_FALSE(ended);
    EXPECT_EQ(frame->frameLineWidth(), 0.9f) << "the item changes only on OK";
    EXPECT_EQ(frame.use_count(), 1) << "the inspector let go of the item";
}
