/*
 * Drives the label setup sheet the way a user does, by clicking rows and headers and typing into
 * fields, and reads the result back from the widgets and the controller. The fixture supplies a
 * fixed stock list, known margins and inches, then opens the sheet with a handler that notes the
 * end code and closes it. The controller is shared by the tests and the settings outlive a single
 * call, so the setup puts both back to known values before each test. A separate test checks how
 * the stored measurement setting and the locale choose the display units.
 */
#include "TREditLabelWindowController.h"

#include "DisplayUnits.h"
#include "SheetsTestSupport.h"
#include "TRInstallSheets.h"
#include "UserDefaultsKeys.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

#include <cmath>
#include <limits>

namespace {

// Builds one stock entry as the provider delivers it. Values in extra are put in last and replace
// a key of the same name, which is how the bad entries get a value of the wrong type: {"Width",
// "2"} turns the number 1 into a string.
QVariantMap stock(const QString& name, const QStringList& parts, double width, double height, bool landscape,
                  bool foldover, const QVariantMap& extra = {})
{
    QVariantMap entry{{"Name", name},           {"PartNumbers", QVariant(parts)}, {"Width", width},
                      {"Height", height},       {"Landscape", landscape},         {"Foldover", foldover}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

// Seven good stocks (sorted by name: Address, Name badge, Round, Shipping,
// Tiny, Twin, Wide) and entries the sheet must skip.
QVariantList stockList()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The good stocks are out of name order on purpose of the sorting checks, and the bad ones
    // follow from the map without a name onwards. Each bad entry breaks one rule, so a rule that
    // stops working shows up as one extra row.
    return {
        stock("Shipping", {"30256"}, 2.31, 4.0, true, false, {{"Flip", true}}),
        stock("Address", {"30252"}, 1.1, 3.5, true, false),
        stock("Name badge", {"30364", "30857"}, 2.4, 4.0, false, true, {{"PrintableWidth", 2.0}, {"PrintableHeight", 3.6}}),
        stock("Round", {}, 1.0, 1.0, false, false, {{"Shape", "Round"}}),
        stock("Twin", {"b-200"}, 2.315, 4.005, false, false),
        stock("Tiny", {"t1"}, 0.2, 0.2, false, false, {{"PrintableWidth", 0.0}, {"PrintableHeight", 0.0}}),
        // A printable area beyond the label is no printable area.
        stock("Wide", {"W-1"}, 3.0, 1.0, false, false, {{"PrintableWidth", 5.0}}),
        QVariantMap{{"PartNumbers", QVariantList{}}, {"Width", 1.0}, {"Height", 1.0}, {"Landscape", false}, {"Foldover", false}},
        stock("Text width", {"x"}, 1, 1, false, false, {{"Width", "2"}}),
        stock("No width", {"x"}, nan, 1, false, false),
        stock("Negative", {"x"}, 1, -1, false, false),
        stock("Numbered", {"x"}, 1, 1, false, false, {{"Landscape", 1}}),
        stock("Number part", {"x"}, 1, 1, false, false, {{"PartNumbers", QVariantList{7}}}),
        QVariant(QStringLiteral("not an entry")),
    };
}

// Opens the shared sheet before each test and ends it afterwards. Tests that need another opening
// must first end this one with done(0), which also adds a 0 to codes.
class LabelSetupSheetTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        // The provider must be in place before the header click below, which is what makes the
        // table read the list.
        TREditLabelWindowController::setStandardLabelsProvider(&stockList);
        defaults().setString(kLabelDefaultMargins, "{0.13, 0.12}");
        defaults().setString(kAppleMeasurementUnits, "Inches");
        sortBy(0); // reads the list again
        sheet().setLabelMargins({0, 0});
        // Visibility is noted before closeSheet() hides the window; the other way round
        // visibleAtEnd could not show that the handler runs with the sheet still up.
        sheet().beginSheet(nullptr, [this](int code) {
            codes.push_back(code);
            visibleAtEnd = window()->isVisible();
            sheet().closeSheet();
        });
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture, so a sheet still open has to end while the
        // fixture exists. The window may also be gone altogether, hence the null check.
        if (window() && window()->isVisible())
            window()->done(0);
    }

    static TREditLabelWindowController& sheet() { return TREditLabelWindowController::sharedController(); }
    // Asked for anew at each use, since deleting a document window can take the dialog with it and
    // the next opening makes another.
    static QDialog* window() { return sheet().window(); }
    static QTableView* table() { return window()->findChild<QTableView*>("_newLabelList"); }
    static QLineEdit* field(const char* name) { return window()->findChild<QLineEdit*>(name); }
    static QPushButton* okButton() { return window()->findChild<QPushButton*>("_newLabelOKButton"); }

    static QPoint rowPoint(int row) { return table()->visualRect(table()->model()->index(row, 0)).center(); }
    // Looks the row up by its name because sorting moves rows. Returns -1 for an unknown name,
    // which gives no usable click point, so callers pass names that are in the table.
    static int rowNamed(const QString& name)
    {
        for (int row = 0; row < table()->model()->rowCount(); ++row) {
            if (table()->model()->index(row, 0).data().toString() == name)
                return row;
        }
        return -1;
    }
    // The click goes to the viewport, since that is the widget that receives a table's mouse
    // events and visualRect() uses its coordinates.
    static void clickRow(const QString& name) { QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowPoint(rowNamed(name))); }
    // Gives an empty string when no row is selected, so a test can compare with "" to check for no
    // selection.
    static QString selectedName()
    {
        const QModelIndexList rows = table()->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : rows.first().data().toString();
    }
    // Clicks the header itself instead of calling a sort method, so the sheet's own reaction to
    // the click is under test, including its new reading of the stock list.
    static void sortBy(int section)
    {
        QHeaderView* header = table()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    }
    static QStringList names()
    {
        QStringList list;
        for (int row = 0; row < table()->model()->rowCount(); ++row)
            list << table()->model()->index(row, 0).data().toString();
        return list;
    }
    // Replaces the text by key presses, so the field reports edits as it would for a user. Typing
    // over the selection removes the old text; an empty text types nothing, so Backspace has to
    // clear the selection.
    static void type(const char* name, const QString& text)
    {
        QLineEdit* f = field(name);
        f->selectAll();
        QTest::keyClicks(f, text.isEmpty() ? QString() : text);
        if (text.isEmpty())
            QTest::keyClick(f, Qt::Key_Backspace);
    }

    // End codes in the order received. Comparing the whole list also catches a handler that is
    // called twice.
    std::vector<int> codes;
    bool visibleAtEnd = false;
};

} // namespace

TEST(DisplayUnits, FromTheMeasurementDefaultOrTheLocale)
{
    QTemporaryDir dir;
    // Points the settings at a temporary file, so the test neither reads nor changes the user's
    // own.
    fnd::UserDefaults::setStandardSettingsPath(dir.filePath("units.ini"));
    // The stored word must match exactly: "Inches" gives inches, while "inches" in lower case
    // falls to millimetres like any other text here.
    const struct {
        const char* stored;
        int units;
    } rows[] = {{"Inches", TRDisplayUnitsInches}, {"inches", TRDisplayUnitsMillimetres},
                {"Centimeters", TRDisplayUnitsMillimetres}, {"", TRDisplayUnitsMillimetres}};
    for (const auto& row : rows) {
        fnd::UserDefaults::standard().setString(kAppleMeasurementUnits, row.stored);
        EXPECT_EQ(GetDisplayUnits(), row.units) << row.stored;
    }
    fnd::UserDefaults::standard().removeObjectForKey(kAppleMeasurementUnits);
    // Nothing stored: the C locale counts as metric, a US locale as imperial.
    const QLocale system = QLocale::system();
    EXPECT_EQ(GetDisplayUnits(), system.measurementSystem() == QLocale::MetricSystem ? 2 : 1);
    // The folder is deleted when dir leaves scope, so the settings are synchronized while it still
    // exists.
    fnd::UserDefaults::standard().synchronize();
}

TEST_F(LabelSetupSheetTest, SkipsBadStocksAndSortsByName)
{
    // Fourteen entries go in and seven come out, in name order although the provider lists
    // Shipping first.
    EXPECT_EQ(names(), QStringList({"Address", "Name badge", "Round", "Shipping", "Tiny", "Twin", "Wide"}));
    EXPECT_EQ(table()->model()->index(rowNamed("Name badge"), 1).data().toString(), "30364 30857");
    // The expected text is formatted through QLocale, so the check holds whatever decimal sign the
    // machine uses.
    EXPECT_EQ(table()->model()->index(rowNamed("Shipping"), 2).data().toString(), QLocale().toString(2.31, 'f', 2));
}

TEST_F(LabelSetupSheetTest, RowClicksSetSizeOrientationMarginsAndOptions)
{
    // Half of the unprintable width plus 1/72 inch: (2.4 - 2.0) * 0.5 = 0.2, and 0.2 + 0.0139 =
    // 0.2139. The casts round to float after the halving and again at the end, because the margins
    // are compared below for exact equality.
    const float badge = float(double(float((2.4 - 2.0) * 0.5)) + 1.0 / 72.0);
    const float badgeTB = float(double(float((4.0 - 3.6) * 0.5)) + 1.0 / 72.0);
    // The option bits read off these rows: 1 foldover, 2 landscape, 4 portrait, 8 flip, 16 round.
    // Orientation 0 is the landscape button and 1 the portrait one. Wide claims 5 inches of
    // printable width on a 3 inch label, so it gets the default margins.
    const struct {
        const char* name;
        double width, height;
        int orientation, foldover;
        float lr, tb;
        int options;
    } rows[] = {
        {"Name badge", 2.40, 4.00, 1, 1, badge, badgeTB, 4 | 1},
        {"Shipping", 2.31, 4.00, 0, 0, 0.13f, 0.12f, 2 | 8},
        {"Round", 1.00, 1.00, 1, 0, 0.13f, 0.12f, 4 | 16},
        {"Wide", 3.00, 1.00, 1, 0, 0.13f, 0.12f, 4},
    };
    // The rows are clicked one after another without a reset, so leftovers show: Shipping must
    // replace the margins of Name badge with the defaults, and Round must drop Shipping's flip
    // bit.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        clickRow(row.name);
        EXPECT_EQ(field("_newLabelWidth")->text(), QLocale().toString(row.width, 'f', 2));
        EXPECT_EQ(field("_newLabelHeight")->text(), QLocale().toString(row.height, 'f', 2));
        EXPECT_EQ(window()->findChild<QButtonGroup*>("_newLabelOrientation")->checkedId(), row.orientation);
        EXPECT_EQ(window()->findChild<QButtonGroup*>("_newLabelFoldover")->checkedId(), row.foldover);
        EXPECT_EQ(sheet().labelMargins(), (fnd::Size{row.lr, row.tb}));
        EXPECT_EQ(sheet().labelOptions(), row.options);
        EXPECT_TRUE(okButton()->isEnabled());
    }
    // Checks the expected value itself, since a mistake in the formula above would otherwise go
    // unseen.
    EXPECT_NEAR(badge, 0.2 + 1.0 / 72, 1e-6);
}

TEST_F(LabelSetupSheetTest, MillimetresShowWholeNumbersAndKeepTheExactSize)
{
    defaults().setString(kAppleMeasurementUnits, "Centimeters");
    sheet().setLabelSize({2.15f, 4.0f});
    // 2.15 * 25.4 = 54.61 shows as 55, and 4 * 25.4 = 101.6 as 102. Converting the shown 55 back
    // would give 2.165 inches, so the size read below must come from the unrounded value.
    EXPECT_EQ(field("_newLabelWidth")->text(), "55");
    EXPECT_EQ(field("_newLabelHeight")->text(), "102");
    EXPECT_EQ(window()->findChild<QLabel*>("_newLabelWidthUnits")->text(), "mm");
    EXPECT_EQ(sheet().labelSize(), (fnd::Size{2.15f, 4.0f}));
    // A changed setting shows at the next cell request; the typed numbers stay.
    defaults().setString(kAppleMeasurementUnits, "Inches");
    // The result is not used; asking for a cell is what makes the sheet notice the changed
    // setting.
    table()->model()->index(0, 2).data();
    EXPECT_EQ(window()->findChild<QLabel*>("_newLabelHeightUnits")->text(), "inches");
    // The number held for the width, 54.61, stays as it was and now counts as inches. It is not
    // the rounded 55 either.
    EXPECT_EQ(sheet().labelSize().width, float(2.15f * 25.4f));
}

TEST_F(LabelSetupSheetTest, SizeMatchingAndTheDocumentWindowsOrder)
{
    // Twin and Shipping both lie within 0.01 inch: the later one in the table wins.
    sheet().setLabelSize({2.31f, 4.0f});
    // Twin is off by 0.005 inch in both directions and Shipping not at all, yet Twin wins because
    // it comes later in name order. The sheet then takes over the stock's exact size.
    EXPECT_EQ(selectedName(), "Twin");
    EXPECT_EQ(sheet().labelSize(), (fnd::Size{2.315f, 4.005f}));

    // Size, margins, options: the document's margins and orientation, the stock's flip.
    sheet().setLabelSize({2.31f, 4.0f});
    clickRow("Shipping");
    // A height of 3.99 tells the two apart: Shipping's 4.0 is still within 0.01, Twin's 4.005 is
    // 0.015 away.
    sheet().setLabelSize({2.31f, 3.99f});
    EXPECT_EQ(selectedName(), "Shipping");
    sheet().setLabelMargins({0.25f, 0.3f});
    // Options come after the size, so they meet a selected stock. Shipping is a landscape stock,
    // but the portrait bit given here wins; only its flip bit, 8, is added.
    sheet().setLabelOptions(4 | 1);
    EXPECT_EQ(sheet().labelMargins(), (fnd::Size{0.25f, 0.3f}));
    EXPECT_EQ(sheet().labelOptions(), 4 | 1 | 8);

    // No stock of this size: no selection, and flip and round come from the document.
    sheet().setLabelSize({3.0f, 3.0f});
    EXPECT_EQ(selectedName(), "");
    sheet().setLabelOptions(4);
    // Shipping's flip was in force a moment ago, so a plain 4 shows that nothing of it stays once
    // no stock matches.
    EXPECT_EQ(sheet().labelOptions(), 4);
    sheet().setLabelSize({3.0f, 3.0f});
    sheet().setLabelOptions(2 | 8 | 16);
    EXPECT_EQ(sheet().labelOptions(), 2 | 8 | 16);
}

TEST_F(LabelSetupSheetTest, OKOnlyForASizeThatCanBeMade)
{
    // The upper limit of 100000 points, at 72 to the inch. The rows with 1388 and 1400 lie on
    // either side of it.
    const double largest = 100000.0 / 72.0; // 1388.9 inches
    const struct {
        const char* width;
        const char* height;
        float lr, tb;
        bool ok;
    } rows[] = {
        {"2", "3", 0, 0, true},
        {"abc", "3", 0, 0, false},
        {"-1", "3", 0, 0, false},
        {"2", "nan", 0, 0, false},
        {"inf", "3", 0, 0, false},
        {"2", "1e400", 0, 0, false},
        {"0", "3", 0, 0, false},
        {"1388", "2", 0, 0, true},
        {"1400", "2", 0, 0, false},
        {"0.2", "0.2", 0.13f, 0.12f, false}, // no room inside the margins
        {"0.3", "0.3", 0.13f, 0.12f, true},
        {"0.25", "0.3", 0.13f, 0.12f, false},
    };
    EXPECT_GT(largest, 1388);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.width) + " x " + row.height);
        // Margins are set first and both fields are typed anew for each row, so the button state
        // depends on this row alone.
        sheet().setLabelMargins({row.lr, row.tb});
        type("_newLabelWidth", row.width);
        type("_newLabelHeight", row.height);
        EXPECT_EQ(okButton()->isEnabled(), row.ok);
    }
}

TEST_F(LabelSetupSheetTest, DoubleClickEndsOnlyOnARowWhileOKIsOn)
{
    // Makes the table taller than its seven rows need, so that there is empty space below them to
    // double-click. The assertion below stops the test if there is none.
    table()->setMinimumHeight(420);
    window()->adjustSize();
    QApplication::processEvents();
    const QPoint below(20, table()->viewport()->height() - 10);
    ASSERT_FALSE(table()->indexAt(below).isValid());
    // QTest sends the double click alone; a real one starts with a click.
    auto doubleClick = [](QPoint at) {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, at);
    };
    clickRow("Shipping");
    // Two double clicks that must not end the sheet: one hits no row, the other hits Tiny, whose
    // size turns OK off.
    doubleClick(below);
    doubleClick(rowPoint(rowNamed("Tiny")));
    EXPECT_FALSE(okButton()->isEnabled());
    EXPECT_TRUE(codes.empty());
    doubleClick(rowPoint(rowNamed("Address")));
    // One entry, although a click and a double click were sent: the sheet ends once, with the code
    // for OK.
    EXPECT_EQ(codes, std::vector<int>{1});
    EXPECT_TRUE(visibleAtEnd);
    EXPECT_FALSE(window()->isVisible());
}

TEST_F(LabelSetupSheetTest, EscapeIsCancelAndTheHandlerSeesTheSheetUp)
{
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_EQ(codes, std::vector<int>{0});
    EXPECT_TRUE(visibleAtEnd);
    EXPECT_FALSE(window()->isVisible());
}

// Shipping moves from the fourth row to the third here, so a selection kept by row number would
// end up on another stock.
TEST_F(LabelSetupSheetTest, SortingByPartNumberKeepsTheChosenStock)
{
    clickRow("Shipping");
    const QString width = field("_newLabelWidth")->text();
    sortBy(1);
    // The stock without part numbers sorts as "", the rest by their first, ignoring case.
    EXPECT_EQ(names(), QStringList({"Round", "Address", "Shipping", "Name badge", "Twin", "Tiny", "Wide"}));
    EXPECT_EQ(selectedName(), "Shipping");
    EXPECT_EQ(field("_newLabelWidth")->text(), width);
    sortBy(3);
    EXPECT_EQ(names().first(), "Tiny");
    EXPECT_EQ(selectedName(), "Shipping");
}

TEST_F(LabelSetupSheetTest, AWindowGoneWithTheSheetLeavesAWorkingSheet)
{
    window()->done(0);
    // Ending the fixture's sheet has just added a 0, which must not count below.
    codes.clear();
    // Made with new because the test deletes it while the sheet is still showing on it.
    auto* documentWindow = new QWidget;
    documentWindow->show();
    sheet().beginSheet(documentWindow, [this](int code) { codes.push_back(code); });
    ASSERT_TRUE(window()->isVisible());
    delete documentWindow; // takes the sheet it was lent down with it
    EXPECT_EQ(window(), nullptr);
    sheet().beginSheet(nullptr, [this](int code) {
        codes.push_back(code);
        sheet().closeSheet();
    });
    ASSERT_NE(window(), nullptr);
    clickRow("Round");
    EXPECT_EQ(sheet().labelOptions(), 4 | 16);
    click(window(), "_newLabelOKButton");
    // A single 1 also shows that deleting the document window did not call the first handler,
    // which writes to the same list.
    EXPECT_EQ(codes, std::vector<int>{1});
}

TEST_F(LabelSetupSheetTest, TheInstalledHookReachesTheSharedSheet)
{
    TRInstallSheets();
    ASSERT_NE(TRLabelSetupSheet::shared(), nullptr);
    // Set through the hook and read through the controller, which proves that both reach the same
    // object. No stock measures 3.0 by 1.5, so the size is not replaced by a stock's.
    TRLabelSetupSheet::shared()->setLabelSize({3.0f, 1.5f});
    EXPECT_EQ(sheet().labelSize(), (fnd::Size{3.0f, 1.5f}));
    // The hooks are global, so they are cleared again for the tests that follow.
    TRLabelSetupSheet::setShared(nullptr);
    TRItemInspector::setShared(nullptr);
}

TEST_F(LabelSetupSheetTest, TheMatchingStockShowsWhenTheSheetOpens)
{
    window()->done(0);
    // More stocks than the table shows at once; the document's size is the last one's.
    static const auto longList = [] {
        QVariantList list;
        // Widths run from 1.0 to 1.0 + 59 * 0.1 = 6.9, so 6.9 matches only the last stock. The
        // two-digit numbers keep name order equal to number order.
        for (int i = 0; i < 60; ++i)
            list << stock(QStringLiteral("Stock %1").arg(i, 2, 10, QLatin1Char('0')), {"p"}, 1.0 + i * 0.1, 2.0, false, false);
        return list;
    };
    // The plus sign turns the lambda into a plain function pointer. It can do without a capture
    // because longList is static.
    TREditLabelWindowController::setStandardLabelsProvider(+[] { return longList(); });
    sortBy(0);
    sheet().setLabelSize({6.9f, 2.0f});
    ASSERT_EQ(selectedName(), "Stock 59");
    // Runs once without a document window and once on one, since the sheet may be laid out
    // differently in each case.
    for (QWidget* documentWindow : {static_cast<QWidget*>(nullptr), new QWidget}) {
        if (documentWindow)
            documentWindow->show();
        sheet().beginSheet(documentWindow, [](int) { sheet().closeSheet(); });
        ASSERT_TRUE(window()->isVisible());
        const QRect row = table()->visualRect(table()->model()->index(rowNamed("Stock 59"), 0));
        // The whole cell must lie in the viewport; a row that is only partly scrolled into view
        // fails.
        EXPECT_TRUE(table()->viewport()->rect().contains(row)) << row.y() << " of " << table()->viewport()->height();
        window()->done(0);
        sheet().setLabelSize({6.9f, 2.0f});
        delete documentWindow;
    }
}
