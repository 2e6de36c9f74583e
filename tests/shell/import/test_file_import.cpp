/*
 * Exercises the import of tab-separated text, first through the plain functions and then through
 * the import sheet. Bytes are decoded to text, text is split into a padded header and rows, the
 * header is mapped to label fields, and the mapped rows become records. The sheet tests share one
 * controller and replace its open panel with a stub, so a test drives the sheet with clicks and
 * keys. Each import reports its end through a handler, and the tests read the controller's records
 * after that. Because the controller outlives a test, teardown closes its sheet and takes the stub
 * away.
 */
#include "ImportTestSupport.h"

#include "TRFileImport.h"
#include "TRFileImportController.h"
#include "TextDecoding.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

namespace {

using fileimport::noneName;

// The expected header is given after padding, so its length is also the expected maxFields.
struct SplitCase {
    const char* name;
    QString text;
    QStringList fields;
    QList<QStringList> records;
};

TEST(FileImportSplitting, LinesCellsAndPadding)
{
    const QString none = noneName();
    // One kind of line end is used for the whole text: once "\r\n" occurs, a lone "\n" stays in
    // its cell, so "x\ny" is one value. A blank line is dropped, but a line holding just a tab has
    // two empty cells and counts as a record.
    const SplitCase cases[] = {
        {"crlf keeps a stray lf in its cell", "A\tB\r\nx\ny\tz\r\n", {"A", "B"}, {{"x\ny", "z"}}},
        {"cr", "A\rb\rc", {"A"}, {{"b"}, {"c"}}},
        {"lf", "A\tB\n1\t2\n", {"A", "B"}, {{"1", "2"}}},
        {"one line", "A\tB", {"A", "B"}, {}},
        {"blank lines skipped", "\n\nA\n\nb\n\n", {"A"}, {{"b"}}},
        {"tabs only is a record", "A\tB\n\t\n", {"A", "B"}, {{"", ""}}},
        {"cells are not trimmed", "A\n b \n", {"A"}, {{" b "}}},
        {"header padded", "A\nx\ty\tz\n", {"A", none, none}, {{"x", "y", "z"}}},
        {"empty", "", {}, {}},
    };
    for (const SplitCase& c : cases) {
        const fileimport::Table table = fileimport::parseTable(c.text);
        EXPECT_EQ(table.fields, c.fields) << c.name;
        EXPECT_EQ(table.records, c.records) << c.name;
        // The widest line decides the count. In "header padded" the header has one cell and the
        // row three, so two none names are added and maxFields is 3.
        EXPECT_EQ(table.maxFields, c.fields.size()) << c.name;
    }
}

struct MapCase {
    const char* name;
    QStringList header;
    QStringList fieldNames;
    QStringList expected;
};

TEST(FileImportMapping, HeaderNamesToLabelFields)
{
    const QString none = noneName();
    // Exact names are claimed across the whole header before free fields are handed out. For
    // {"Foo", "City"} the second column claims City first, so Foo gets ZIP; a single pass from
    // left to right would have given City to Foo.
    const MapCase cases[] = {
        {"exact name kept", {"ZIP"}, {"City", "ZIP"}, {"ZIP"}},
        {"case ignored", {"Zip"}, {"City", "ZIP"}, {"ZIP"}},
        {"trimmed, inner blank removed", {" first name "}, {"City", "FirstName"}, {"FirstName"}},
        {"field's blanks removed", {"FirstName"}, {"City", "First Name"}, {"First Name"}},
        {"next free fields in order", {"Foo", "Bar"}, {"City", "ZIP"}, {"City", "ZIP"}},
        {"exact names are taken first", {"Foo", "City"}, {"City", "ZIP"}, {"ZIP", "City"}},
        {"used up: none, then none", {"a", "b", "c"}, {"City"}, {"City", none, none}},
        {"a none header is not imported", {none, "x"}, {"City"}, {none, "City"}},
        {"no fields on the label", {"a", "b"}, {}, {none, none}},
        {"duplicates all keep it", {"City", "ZIP", "City"}, {"City", "ZIP"}, {"City", "ZIP", "City"}},
    };
    for (const MapCase& c : cases)
        EXPECT_EQ(fileimport::mapFields(c.header, c.fieldNames), c.expected) << c.name;
}

TEST(FileImportMapping, DuplicateHeadersTakeTheLastValueTheRowHas)
{
    // A row may be shorter than the header. With two City columns, {"only"} has no second cell, so
    // the first value stands, while {"first", ""} has one and its empty text replaces "first". A
    // field for which the row has no cell is left out of the record.
    struct Case {
        const char* name;
        QStringList header;
        QList<QStringList> rows;
        QList<QVariantMap> records;
    };
    const Case cases[] = {
        {"two of one name", {"City", "City"}, {{"first", "second"}, {"only"}},
         {{{"City", "second"}}, {{"City", "only"}}}},
        {"apart", {"City", "ZIP", "City"}, {{"a", "1", "b"}, {"a", "1"}, {"a"}},
         {{{"City", "b"}, {"ZIP", "1"}}, {{"City", "a"}, {"ZIP", "1"}}, {{"City", "a"}}}},
        {"an empty cell is a value", {"City", "City"}, {{"first", ""}}, {{{"City", ""}}}},
        {"a row without either", {"ZIP", "City", "City"}, {{"1"}}, {{{"ZIP", "1"}}}},
    };
    // The header goes through mapFields first, so the records are keyed by the label's field
    // names.
    for (const Case& c : cases)
        EXPECT_EQ(fileimport::buildRecords(fileimport::mapFields(c.header, {"City", "ZIP"}), c.rows), c.records)
            << c.name;
}

TEST(TextDecoding, MarksUtf8AndStrayBytes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        // No value means the bytes are refused as text, which differs from an empty string.
        std::optional<QString> text;
    };
    // Bytes that contain a NUL need the explicit length, since QByteArray would otherwise stop at
    // the first one. The literals are split after a mark because a hex escape takes in following
    // hex digits, and the A of "Ann" is one. In "cut off at the end" the last C3 has no byte to
    // follow it, so it is read alone as U+00C3, which is C3 83 in UTF-8.
    const Case cases[] = {
        {"utf-8 mark dropped", QByteArray("\xEF\xBB\xBF" "Ann"), QString("Ann")},
        {"utf-16le", QByteArray("\xFF\xFE" "A\0\xE9\0", 6), QString::fromUtf8("A\xC3\xA9")},
        {"utf-16be", QByteArray("\xFE\xFF" "\0A\0\xE9", 6), QString::fromUtf8("A\xC3\xA9")},
        {"plain utf-8", QByteArray("Caf\xC3\xA9"), QString::fromUtf8("Caf\xC3\xA9")},
        {"latin-1 e acute", QByteArray("Caf\xE9"), QString::fromUtf8("Caf\xC3\xA9")},
        // Mixed: each sequence that is UTF-8 stays UTF-8, each stray byte is Windows-1252.
        {"mostly utf-8, one stray byte", QByteArray("Caf\xC3\xA9 na\xEFve"), QString::fromUtf8("Caf\xC3\xA9 na\xC3\xAFve")},
        {"utf-8 mark, one stray byte", QByteArray("\xEF\xBB\xBF" "Caf\xC3\xA9\t\xE9"),
         QString::fromUtf8("Caf\xC3\xA9\t\xC3\xA9")},
        {"windows-1252 quotes and euro", QByteArray("\x93hi\x94 \x80 \xE2\x82\xAC"),
         QString::fromUtf8("\xE2\x80\x9Chi\xE2\x80\x9D \xE2\x82\xAC \xE2\x82\xAC")},
        {"a byte windows-1252 leaves out", QByteArray("a\x81\xC3\xA9"), QString::fromUtf8("a\xC2\x81\xC3\xA9")},
        {"cut off at the end", QByteArray("Caf\xC3\xA9\xC3"), QString::fromUtf8("Caf\xC3\xA9\xC3\x83")},
        {"overlong form", QByteArray("\xC0\xAF\xC3\xA9"), QString::fromUtf8("\xC3\x80\xC2\xAF\xC3\xA9")},
        {"surrogate half", QByteArray("\xED\xA0\x80\xC3\xA9"), QString::fromUtf8("\xC3\xAD\xC2\xA0\xE2\x82\xAC\xC3\xA9")},
        {"four bytes beside a stray one", QByteArray("\xF0\x9F\x99\x82\xE9"), QString::fromUtf8("\xF0\x9F\x99\x82\xC3\xA9")},
        {"second utf-8 mark dropped", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "Ann"), QString("Ann")},
        {"second utf-16 mark dropped", QByteArray("\xFF\xFE\xFF\xFE" "A\0", 6), QString("A")},
        {"a mark later on is text", QByteArray("A\xEF\xBB\xBF"), QString::fromUtf8("A\xEF\xBB\xBF")},
        {"nul without a utf-16 mark", QByteArray("A\0B", 3), std::nullopt},
        {"nul after a utf-8 mark", QByteArray("\xEF\xBB\xBF" "A\0B", 6), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeTextBytes(c.bytes), c.text) << c.name;
}

// Runs whole imports on the shared controller with a label that has three fields.
class FileImportRoad : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // The order of the fields matters: columns that match no name are given FirstName,
        // LastName and ZIP in this order.
        addText("<<FirstName>> <<LastName>>\n<<ZIP>>");
        parent.show();
    }
    void TearDown() override
    {
        // A failed assertion can leave the sheet open. It must close while the fixture still
        // exists, because the end handler from run() captures this.
        if (sheet()->isVisible())
            sheet()->done(0);
        TRFileImportController::setOpenPanel({});
    }

    static TRFileImportController& importer() { return TRFileImportController::sharedController(); }
    // Asks the controller each time rather than keeping a pointer, since a sheet that goes down
    // with its parent window is replaced by a new one at the next import.
    static QDialog* sheet() { return importer().window(); }
    // Finds a widget by object name and type; the result is null when either does not match.
    template <class W> static W* child(const char* name) { return sheet()->findChild<W*>(name); }
    // Each table row stands for one column of the file, with the field menu in cell 0 and the
    // current record's value in cell 1.
    static QComboBox* menu(int row) { return qobject_cast<QComboBox*>(child<QTableWidget>("_list")->cellWidget(row, 0)); }

    // Starts an import as if the user had picked the path; no path stands for a cancelled panel.
    // With a good file it returns while the sheet is still open, so the handler runs later.
    void run(const std::optional<QString>& path)
    {
        // The path is captured by value because the stub stays installed after this function
        // returns.
        TRFileImportController::setOpenPanel([path](QWidget*) { return path; });
        importer().runModalForWindow(&parent, [this](QDialog* s, int code) {
            ends.push_back(code);
            sheets.push_back(s);
        });
    }

    // One code for each import that told its caller: 1 after OK, 0 after a cancel or a file that
    // could not be used. Tests compare the whole vector, so a second call for the same import
    // would fail them.
    std::vector<int> ends;
    std::vector<QDialog*> sheets;
};

TEST_F(FileImportRoad, PreviewPickAFieldAndImport)
{
    // Bob's row ends after two cells, which later shows as a record without a ZIP.
    run(writeFile("people.txt", "First\tLast\tPostcode\r\nAnn\tLee\t111\r\nBob\tKay\r\nCy\tDu\t333\r\n"));
    ASSERT_TRUE(ends.empty());
    ASSERT_TRUE(sheet()->isVisible());
    EXPECT_EQ(child<QLabel>("_recordNumberText")->text(), "1 of 3");
    auto* slider = child<QSlider>("_recordSlider");
    // The slider and the "1 of 3" text count from 1, while currentRecordIndex() counts from 0.
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 3);
    // Nothing matches by name: each column took the next free field.
    EXPECT_EQ(importer().fields(), (QStringList{"FirstName", "LastName", "ZIP"}));

    // The pop-up of the first column: its fields, a separator, none.
    QComboBox* first = menu(0);
    ASSERT_NE(first, nullptr);
    // Three fields, the separator and the none entry make five, as a separator takes an index of
    // its own. That puts none at index 4.
    EXPECT_EQ(first->count(), 5);
    EXPECT_EQ(first->itemText(4), noneName());
    // Choosing LastName there moves it off the second column.
    first->setFocus();
    // One step down from FirstName selects LastName. A field belongs to one column when chosen by
    // hand, so the second column falls back to none.
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_EQ(importer().fields(), (QStringList{"LastName", noneName(), "ZIP"}));
    EXPECT_EQ(menu(1)->currentText(), noneName());

    QTest::mouseClick(child<QPushButton>("_forwardButton"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>("_recordNumberText")->text(), "2 of 3");
    EXPECT_EQ(slider->value(), 2);

    QTest::mouseClick(child<QPushButton>("_okButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_EQ(ends, std::vector<int>{1});
    EXPECT_EQ(sheets, std::vector<QDialog*>{nullptr});
    // The first column now feeds LastName, and the second is not imported, so "Lee", "Kay" and
    // "Du" are gone. Bob has no third cell, so his record lacks the ZIP key instead of holding an
    // empty one.
    const QList<QVariantMap> expected = {
        {{"LastName", "Ann"}, {"ZIP", "111"}}, {{"LastName", "Bob"}}, {{"LastName", "Cy"}, {"ZIP", "333"}}};
    EXPECT_EQ(importer().importedRecords(), expected);
}

TEST_F(FileImportRoad, CancelAndEscapeEndOnceWithZero)
{
    const QString path = writeFile("a.txt", "FirstName\nAnn\n");
    run(path);
    QTest::mouseClick(child<QPushButton>("_cancelButton"), Qt::LeftButton);
    EXPECT_EQ(ends, std::vector<int>{0});

    // Emptied before each further import so that the exact comparison sees the codes of that
    // import alone.
    ends.clear();
    run(path);
    ASSERT_TRUE(sheet()->isVisible());
    QTest::keyClick(sheet(), Qt::Key_Escape);
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_EQ(ends, std::vector<int>{0});

    ends.clear();
    run(std::nullopt); // the open panel cancelled
    EXPECT_EQ(ends, std::vector<int>{0});
    // Checked last, so it covers the button, the Escape key and the cancelled panel: none of them
    // raises an alert.
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileImportRoad, BadFilesReportAndEndWithZero)
{
    const QString noData = "No data records could be read from the file.";
    const QString explanation =
        "Files must contain data separated by tab characters.  The first line should contain the names of the data "
        "fields, and subsequent lines should hold the data, one record per line.";
    QFile big(dir.filePath("big.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 64 << 20 is 67108864 bytes, so the file is one byte over 64 MB. Setting the length avoids
    // writing that much data from the test.
    ASSERT_TRUE(big.resize((qint64(64) << 20) + 1));
    big.close();
    struct Case {
        const char* name;
        QString path;
        QString message;
        QString details;
    };
    // The binary case passes its length of 10 because of the NULs; text with a NUL and no UTF-16
    // mark is refused by the decoder and reported like a file without data. /dev/zero never
    // reaches an end, so an import that read it to the end would not return.
    const Case cases[] = {
        {"one line", writeFile("one.txt", "FirstName\tLastName\r\n"), noData, explanation},
        {"empty", writeFile("empty.txt", ""), noData, explanation},
        {"binary", writeFile("bin.txt", QByteArray("A\0\tB\nC\0\tD\n", 10)), noData, explanation},
        {"folder", dir.path(), noData, explanation},
        // Gone since the panel chose it: the system's reason is given.
        {"missing", dir.filePath("gone.txt"), noData,
         "The file \"gone.txt\" could not be opened: No such file or directory."},
        {"a device", "/dev/zero", noData, explanation},
        {"too large", big.fileName(), "The file is too large to import.", "The file \"big.txt\" is larger than 64 MB."},
    };
    for (const Case& c : cases) {
        errors.clear();
        ends.clear();
        run(c.path);
        EXPECT_FALSE(sheet()->isVisible()) << c.name;
        EXPECT_EQ(ends, std::vector<int>{0}) << c.name;
        // Stops here unless there is exactly one report, because the next lines index into it.
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].message, c.message) << c.name;
        EXPECT_EQ(errors[0].details, c.details) << c.name;
        // Nothing of an earlier import is offered again.
        EXPECT_TRUE(importer().importedRecords().isEmpty()) << c.name;
    }
}

TEST_F(FileImportRoad, AWindowGoneWhileThePanelRunsEndsNothing)
{
    // Created without an owner because the panel stub deletes it.
    auto* window = new QWidget;
    window->show();
    const QString path = writeFile("a.txt", "FirstName\nAnn\n");
    // Deletes the window and still answers with a path, so the controller returns from the panel
    // with a chosen file but no window to put a sheet on.
    TRFileImportController::setOpenPanel([&](QWidget* on) {
        delete on; // the document window closes under the panel
        return std::optional<QString>(path);
    });
    importer().runModalForWindow(window, [this](QDialog*, int code) { ends.push_back(code); });
    // Not even a 0 is reported, since the caller belonged to the window that is gone.
    EXPECT_TRUE(ends.empty());
    EXPECT_FALSE(sheet()->isVisible());

    // The sheet going with its window drops the caller too; the next import builds it anew.
    auto* other = new QWidget;
    other->show();
    // Replaces the stub above, which would delete this window as well.
    TRFileImportController::setOpenPanel([path](QWidget*) { return std::optional<QString>(path); });
    importer().runModalForWindow(other, [this](QDialog*, int code) { ends.push_back(code); });
    ASSERT_TRUE(sheet()->isVisible());
    // Here the sheet is already up, so its parent takes it down without a button or key having
    // ended it.
    delete other;
    EXPECT_TRUE(ends.empty());
    run(path);
    ASSERT_TRUE(sheet()->isVisible());
    QTest::mouseClick(child<QPushButton>("_okButton"), Qt::LeftButton);
    // A single code shows that just the last import's handler ran and the two dropped ones stayed
    // silent.
    EXPECT_EQ(ends, std::vector<int>{1});
}

TEST_F(FileImportRoad, Utf8MarkLetsTheHeaderMatchExactly)
{
    // If the mark stayed in the text, the first name would not equal ZIP. FirstName would be
    // claimed by the second column, and the first would get the next free field, LastName.
    run(writeFile("marked.txt", "\xEF\xBB\xBF" "ZIP\tFirstName\nCaf\xC3\xA9\tAnn\n"));
    ASSERT_TRUE(sheet()->isVisible());
    EXPECT_EQ(importer().fields(), (QStringList{"ZIP", "FirstName"}));
    QTest::mouseClick(child<QPushButton>("_okButton"), Qt::LeftButton);
    EXPECT_EQ(importer().importedRecords(),
              (QList<QVariantMap>{{{"ZIP", QString::fromUtf8("Caf\xC3\xA9")}, {"FirstName", "Ann"}}}));
}

TEST_F(FileImportRoad, StepsStopAtTheEndsAndEditsPadShortRows)
{
    run(writeFile("short.txt", "FirstName\tLastName\tZIP\nAnn\nBob\tKay\tx\n"));
    ASSERT_TRUE(sheet()->isVisible());
    auto* back = child<QPushButton>("_backButton");
    auto* forward = child<QPushButton>("_forwardButton");
    // Back on the first record leaves the index at 0.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(importer().currentRecordIndex(), 0);
    // The first record has one cell; editing its third pads it.
    auto* list = child<QTableWidget>("_list");
    EXPECT_EQ(list->item(2, 1)->text(), "");
    // Row 2 is the third column of the file. Writing to it extends the record {"Ann"} to three
    // cells, with an empty one in between.
    list->item(2, 1)->setText("999");
    EXPECT_EQ(importer().records()[0], (QStringList{"Ann", "", "999"}));
    QTest::mouseClick(forward, Qt::LeftButton);
    // The second click finds the last record already shown and must not move past it.
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(importer().currentRecordIndex(), 1);
    EXPECT_EQ(child<QLabel>("_recordNumberText")->text(), "2 of 2");
    EXPECT_EQ(list->item(2, 1)->text(), "x");
    // The slider picks a record too.
    child<QSlider>("_recordSlider")->setValue(1);
    // Slider value 1 is the record at index 0, so Ann is back.
    EXPECT_EQ(list->item(0, 1)->text(), "Ann");
    QTest::mouseClick(child<QPushButton>("_okButton"), Qt::LeftButton);
    // LastName is present but empty, because the edit gave the record a real second cell; without
    // the edit the key would be missing.
    EXPECT_EQ(importer().importedRecords().front(),
              (QVariantMap{{"FirstName", "Ann"}, {"LastName", ""}, {"ZIP", "999"}}));
}

TEST(FileImportPanel, AcceptsTextFilesByNameOrKind)
{
    QTemporaryDir dir;
    // The file is closed when f goes out of scope, so its bytes are on disk before acceptsFile
    // looks at it.
    auto make = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // The ending is matched without regard to case.
    EXPECT_TRUE(TRFileImportController::acceptsFile(make("a.TXT", "x")));
    EXPECT_TRUE(TRFileImportController::acceptsFile(make("a.rtf", "{\\rtf1}")));
    EXPECT_TRUE(TRFileImportController::acceptsFile(make("a.csv", "a,b\n")));  // text/csv is plain text
    EXPECT_FALSE(TRFileImportController::acceptsFile(make("a.png", "\x89PNG\r\n\x1a\n")));
    // A folder is refused although it exists and can be read.
    EXPECT_FALSE(TRFileImportController::acceptsFile(dir.path()));
}

} // namespace
