/*
 * Exercises the merge records of a TRDocument: adding, removing, replacing and undoing them,
 * stepping a preview through them, and saving or editing the label while one is loaded. The text
 * items hold <<Field>> tokens; selecting a record puts its values in their place, and leaving the
 * preview brings the tokens back. Observers on the default notification center copy what is posted
 * into one list, which the tests count by name. Undo groups are closed by hand with
 * endAutomaticGroup, so that a change can be undone by itself.
 */
#include "DocumentTestSupport.h"

#include "NotificationCenter.h"
#include "TRDocument.h"
#include "TRNotifications.h"
#include "TRTextItem.h"

#include <QRegularExpression>

namespace {

class MergeRecords : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Has to be set before an item is made, because a new text item reads its font from the
        // defaults.
        fnd::UserDefaults::standard().setString("TRTextItemDefaultFont", "DejaVu Sans");
        for (const QString& name : {TRLabelDocumentRecordSelectedNotification, TRLabelDocumentRecordUpdatedNotification,
                                    TRErrorNotification})
            observers.emplace_back(center, center.addObserver(name, QVariant(), [this](const fnd::Notification& n) {
                // All three names share this list in the order they were posted; count() picks
                // them apart.
                posted.push_back(n);
            }));
    }

    std::shared_ptr<TRTextItem> addText(const QString& text)
    {
        auto item = std::make_shared<TRTextItem>(fnd::makeRect(0, 0, 100, 40));
        // The item joins the document before it gets its text, so the edit happens on an item the
        // document already holds. The current item count as index appends it.
        doc.insertLabelItem(item, int(doc.labelItems().size()));
        item->setContents(text);
        return item;
    }

    QVariantMap record(const QString& first, bool print = true)
    {
        // Holds no identifier, so tests that compare whole records use the copy read back from the
        // document.
        return {{"FirstName", first}, {TRDocument::kRecordPrintKey, print}};
    }

    int count(const QString& name) const
    {
        return int(std::count_if(posted.begin(), posted.end(), [&](const auto& n) { return n.name == name; }));
    }

    TRDocument doc{{2, 1}, {0, 0}, 0};
    fnd::NotificationCenter& center = fnd::NotificationCenter::defaultCenter();
    std::vector<fnd::ScopedObserver> observers;
    std::vector<fnd::Notification> posted;
};

} // namespace

TEST_F(MergeRecords, AddingNoRecordAddsABlankOneWithPrivateKeys)
{
    addText(QStringLiteral("<<FirstName>> <<LastName>>"));
    doc.addLabelDataRecord(QVariantMap{{"Company", "Acme"}});
    // Without an argument the fields come from the tokens in the text, FirstName and LastName, and
    // from the earlier record, Company. Each reads back as an empty string, and the print flag
    // starts as true.
    doc.addLabelDataRecord();
    ASSERT_EQ(doc.labelData().size(), 2);
    const QVariantMap blank = doc.labelData()[1];
    EXPECT_EQ(blank.value("FirstName"), QString());
    EXPECT_EQ(blank.value("LastName"), QString());
    EXPECT_EQ(blank.value("Company"), QString());
    EXPECT_EQ(blank.value(TRDocument::kRecordPrintKey), true);
    // Anchored at both ends, so braces around the identifier or lower-case digits fail the match.
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(uuid.match(blank.value(TRDocument::kRecordUUIDKey).toString()).hasMatch());
    EXPECT_NE(blank.value(TRDocument::kRecordUUIDKey), doc.labelData()[0].value(TRDocument::kRecordUUIDKey));
    EXPECT_EQ(count(TRLabelDocumentRecordUpdatedNotification), 2);
    // A record that has both keys is kept as it is.
    EXPECT_EQ(TRDocument::prepareRecord(blank), blank);
}

TEST_F(MergeRecords, RemoveReplaceAndUndo)
{
    doc.addLabelDataRecords({record("a"), record("b"), record("c")});
    const QVariantMap b = doc.labelData()[1];
    // Closes the group of the import. If it stayed open, the removal below would join it and one
    // undo would take back both.
    doc.undoManager().endAutomaticGroup();

    doc.removeLabelDataRecordAtIndex(1);
    doc.undoManager().endAutomaticGroup();
    EXPECT_EQ(doc.labelData().size(), 2);
    doc.undoManager().undo();
    ASSERT_EQ(doc.labelData().size(), 3);
    EXPECT_EQ(doc.labelData()[1], b); // the same identifier is back

    doc.replaceLabelDataRecord(record("B"), 1);
    doc.undoManager().endAutomaticGroup();
    EXPECT_EQ(doc.labelData()[1].value("FirstName"), "B");
    doc.undoManager().undo();
    // Compares the whole map, so the old identifier has to return along with the old name.
    EXPECT_EQ(doc.labelData()[1], b);

    // The import as one step.
    doc.undoManager().undo();
    EXPECT_TRUE(doc.labelData().isEmpty());
}

TEST_F(MergeRecords, RemovingTheCurrentLastRecordSelectsTheNewLast)
{
    auto item = addText(QStringLiteral("Hi <<FirstName>>"));
    doc.addLabelDataRecords({record("a"), record("b")});
    ASSERT_TRUE(doc.setCurrentRecordIndex(1));
    EXPECT_EQ(item->contents().string(), QStringLiteral("Hi b"));
    doc.removeLabelDataRecordAtIndex(1);
    // Index 1 no longer exists, so the selection moves to 0 and the item is filled again from its
    // template with the values of record "a".
    EXPECT_EQ(doc.currentRecordIndex(), 0);
    EXPECT_EQ(item->contents().string(), QStringLiteral("Hi a"));
    doc.removeLabelDataRecordAtIndex(0);
    // With no record left the index rests at 0 without naming a record, so selecting 0 is refused
    // just as -1 is.
    EXPECT_EQ(doc.currentRecordIndex(), 0);
    EXPECT_FALSE(doc.setCurrentRecordIndex(0));
    EXPECT_FALSE(doc.setCurrentRecordIndex(-1));
}

TEST_F(MergeRecords, SteppingToTheNextPrintableRecordLoadsEachOnTheWay)
{
    auto item = addText(QStringLiteral("<<FirstName>>"));
    doc.addLabelDataRecords({record("a"), record("b", false), record("c", false), record("d")});
    ASSERT_TRUE(doc.setCurrentRecordIndex(0));
    // Selecting record 0 has already posted a notification; clearing the list leaves only those of
    // the stepping.
    posted.clear();
    EXPECT_TRUE(doc.setCurrentRecordToNextPrintableRecord());
    EXPECT_EQ(doc.currentRecordIndex(), 3);
    // The step from 0 passes the unprintable records 1 and 2 and stops at 3. Each of the three is
    // loaded and announced, not only the last.
    EXPECT_EQ(count(TRLabelDocumentRecordSelectedNotification), 3);
    EXPECT_EQ(item->contents().string(), QStringLiteral("d"));
    // No printable record follows index 3, so the call reports false and the selection stays where
    // it is.
    EXPECT_FALSE(doc.setCurrentRecordToNextPrintableRecord());
    EXPECT_EQ(doc.currentRecordIndex(), 3);

    // Preview ends with the template text back.
    doc.endPreviewMode();
    EXPECT_EQ(item->contents().string(), QStringLiteral("<<FirstName>>"));
    // Only "a" and "d" have the print flag.
    EXPECT_EQ(doc.labelDataToPrint().size(), 2);
}

TEST_F(MergeRecords, FieldNamesFromItemsAndRecords)
{
    addText(QStringLiteral("<<FirstName>> <<ZIP>>"));
    addText(QStringLiteral("<<Custom>> <<FirstName>>"));
    doc.addLabelDataRecord(QVariantMap{{"Phone", "1"}, {"ZIP", "2"}});
    // The names are sorted and FirstName, used by both items, is listed once.
    EXPECT_EQ(doc.labelFieldNames(), (QStringList{"Custom", "FirstName", "ZIP"}));
    // The identifier and print keys also sit in the record but are not reported as fields.
    EXPECT_EQ(doc.labelDataFieldNames(), (QStringList{"Phone", "ZIP"}));
    // The label's names come first and names found only in records follow, so Phone stands after
    // ZIP.
    EXPECT_EQ(doc.allFieldNames(), (QStringList{"Custom", "FirstName", "ZIP", "Phone"}));
    // While previewing, the template text is scanned.
    doc.setCurrentRecordIndex(0);
    // The ZIP token now shows as "2" in the item, so a scan of the visible text would miss that
    // name.
    EXPECT_EQ(doc.labelFieldNames(), (QStringList{"Custom", "FirstName", "ZIP"}));
}

TEST_F(MergeRecords, SavingWhilePreviewingKeepsTheRecordAndWritesTokens)
{
    auto item = addText(QStringLiteral("Dear <<FirstName>>"));
    doc.addLabelDataRecord(record("Ann"));
    doc.setCurrentRecordIndex(0);
    ASSERT_EQ(item->contents().string(), QStringLiteral("Dear Ann"));
    QByteArray data;
    QString error;
    ASSERT_TRUE(doc.dataRepresentationOfType("Label", data, error)) << error.toStdString();
    // Saving must not disturb the preview: the shown text, the edit mode and the loaded flag are
    // as before, although the file gets the tokens.
    EXPECT_EQ(item->contents().string(), QStringLiteral("Dear Ann"));
    EXPECT_EQ(doc.editMode(), TREditModePreview);
    EXPECT_TRUE(doc.recordLoaded());

    TRDocument back{{2, 1}, {0, 0}, 0};
    ASSERT_TRUE(back.loadDataRepresentation(data, "Label", error)) << error.toStdString();
    auto text = std::dynamic_pointer_cast<TRTextItem>(back.labelItems().at(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->contents().string(), QStringLiteral("Dear <<FirstName>>"));
    // The preview is not part of the file; the label opens with its template text and no record
    // loaded.
    EXPECT_FALSE(back.recordLoaded());
    ASSERT_EQ(back.labelData().size(), 1);
    EXPECT_EQ(back.labelData()[0], doc.labelData()[0]);
}

TEST_F(MergeRecords, ServiceTextIsOneUndoStepOnTheTemplate)
{
    // The label has no text item yet, so the text has nowhere to go and an error is posted
    // instead.
    doc.insertTextIntoLabel(QStringLiteral("lost"));
    EXPECT_EQ(count(TRErrorNotification), 1);

    auto item = addText(QStringLiteral("<<FirstName>>"));
    doc.addLabelDataRecord(record("Ann"));
    doc.setCurrentRecordIndex(0);
    // Clears the history and the edited mark left by the set-up, so the checks below see the
    // insertion alone.
    doc.undoManager().removeAllActions();
    doc.undoManager().endAutomaticGroup();
    doc.updateChangeCount(ChangeCleared);

    doc.insertTextIntoLabel(QStringLiteral("From the service\nline two"));
    // The insertion closed its own undo group, so the undo below takes back exactly this change.
    EXPECT_EQ(doc.undoManager().groupingLevel(), 0);
    EXPECT_EQ(doc.editMode(), TREditModeNormal);
    EXPECT_EQ(item->contents().string(), QStringLiteral("From the service\nline two"));
    EXPECT_TRUE(doc.isDocumentEdited());
    // Ending a preview restores the backed-up text. Going in and out once shows that the backup is
    // the new text and not the old template.
    doc.beginPreviewMode();
    doc.endPreviewMode();
    EXPECT_EQ(item->contents().string(), QStringLiteral("From the service\nline two"));
    doc.undoManager().undo();
    // The undo leads back to the token, not to "Ann", which was on screen when the text arrived.
    EXPECT_EQ(item->contents().string(), QStringLiteral("<<FirstName>>"));
}
