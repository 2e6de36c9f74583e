/*
 * Tests TRTextItem and TRReturnAddressItem: what a new item starts with, how edits undo, serial
 * numbering, the preview backup, archiving and the formatting commands. The user defaults run
 * through most of it. A new item reads its class's defaults, while changing an item that has text,
 * or decoding one, writes them back, so it matters whether a default is set before or after an
 * item is touched. Tests that need undo or a label file place the item in a document; the others
 * use an item on its own.
 */
#include "DocumentTestSupport.h"

#include "AttributedStringArchiving.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "TRDocument.h"
#include "TRTextItem.h"
#include "UserDefaultsKeys.h"

namespace {

class TextItemTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        fnd::UserDefaults::standard().setString("TRTextItemDefaultFont", "DejaVu Sans");
    }
    fnd::UserDefaults& defaults() { return fnd::UserDefaults::standard(); }

    std::shared_ptr<TRTextItem> insertedItem(TRDocument& doc)
    {
        auto item = std::make_shared<TRTextItem>(fnd::makeRect(0, 0, 100, 40));
        doc.insertLabelItem(item, 0);
        // Forgets the insertion, so that an undo in a test reaches only the edits made there.
        doc.undoManager().removeAllActions();
        return item;
    }

    TRDocument doc{{2, 1}, {0, 0}, 0};
};

TextAttributes fontAttrs(double size, bool bold)
{
    // Only the font is set; the other attributes keep their initial values.
    TextAttributes a;
    a.font = fontWithFamily(QStringLiteral("DejaVu Sans"), bold ? TRBoldFontMask : 0, size);
    return a;
}

} // namespace

TEST_F(TextItemTest, NewItemTakesItsClassDefaults)
{
    // These must be set before the item exists, because they are read while it is constructed.
    defaults().setString("TRTextItemDefaultContent", "Hello");
    defaults().setFloat("TRTextItemDefaultFontSize", 14.5f);
    defaults().setInteger("TRTextItemDefaultAlignment", 2);
    TRTextItem item;
    EXPECT_EQ(item.contents().string(), QStringLiteral("Hello"));
    EXPECT_EQ(item.formatting(), 3);
    EXPECT_EQ(item.alignment(), 2);
    ASSERT_TRUE(item.font());
    EXPECT_EQ(item.font()->family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(item.font()->pointSizeF(), 14); // the size default is read as a whole number
    EXPECT_FALSE(item.isSerialized());
    EXPECT_EQ(item.serializationToken(), QStringLiteral("xxx"));
    // Nothing above sets the token or the digit count, so these are the built-in values.
    EXPECT_EQ(item.serializationDigitCount(), 6);

    // A return address starts from the preference, or empty.
    TRReturnAddressItem blank;
    EXPECT_TRUE(blank.contents().isEmpty());
    EXPECT_FALSE(blank.isEditable());
    // The size of 14.5 set above belongs to TRTextItem; a return address does not follow it.
    EXPECT_EQ(blank.font()->pointSizeF(), 10);
    // The preference is picked up at construction, so a second item is needed to see it.
    defaults().setString(kLabelReturnAddress, "Me\nMy street");
    TRReturnAddressItem mine;
    EXPECT_EQ(mine.contents().string(), QStringLiteral("Me\nMy street"));
}

TEST_F(TextItemTest, AlignmentOfEmptyTextIsTheClassDefault)
{
    TRTextItem item;
    // Empty text has no character to carry an alignment, so alignment() answers with the class
    // default, even one changed after the item was made.
    item.setContents(QString());
    defaults().setInteger("TRTextItemDefaultAlignment", 1);
    EXPECT_EQ(item.alignment(), 1);
    // With no text the call has no effect on the default either. The same call after "x" is set
    // changes both the item and the default.
    item.setAlignment(2);
    EXPECT_EQ(defaults().integerForKey("TRTextItemDefaultAlignment"), 1);
    item.setContents(QStringLiteral("x"));
    item.setAlignment(2);
    EXPECT_EQ(item.alignment(), 2);
    EXPECT_EQ(defaults().integerForKey("TRTextItemDefaultAlignment"), 2);
}

TEST_F(TextItemTest, PlainTextTakesTheFirstCharacterAttributesAndUndoes)
{
    auto item = insertedItem(doc);
    TextStorage styled;
    styled.append(QStringLiteral("Big"), fontAttrs(20, true));
    styled.append(QStringLiteral(" small"), fontAttrs(8, false));
    item->setContents(styled);
    // The first run decides what goes into the defaults: size 20 and bold, not the 8 points of the
    // second run.
    EXPECT_EQ(defaults().floatForKey("TRTextItemDefaultFontSize"), 20);
    EXPECT_EQ(defaults().integerForKey("TRTextItemDefaultFontTraits"), TRBoldFontMask);
    // Ends the undo step here, so that the replacement below can be undone without losing the
    // styled text.
    doc.undoManager().endAutomaticGroup();

    item->setContents(QStringLiteral("replaced"));
    EXPECT_EQ(item->contents().runs().size(), 1);
    // Character 5 lay in the small run of the old text. It is now large and bold, because plain
    // text takes the attributes of the first character throughout.
    EXPECT_TRUE(sameFont(*item->contents().attributesAt(5).font, *fontAttrs(20, true).font));

    doc.undoManager().undo();
    // Compares the attributes as well as the characters, so an undo that brought back only the
    // string would fail.
    EXPECT_TRUE(item->contents() == styled);
    doc.undoManager().redo();
    EXPECT_EQ(item->contents().string(), QStringLiteral("replaced"));
}

TEST_F(TextItemTest, SerialNumbering)
{
    auto item = insertedItem(doc);
    // The token appears in both cases; matching ignores case and every occurrence is replaced.
    item->setContents(QStringLiteral("No. XXX of xxx"));
    item->setSerializationStart(7);
    item->setSerializationZeroPads(true);
    item->setSerializationDigitCount(6);
    EXPECT_EQ(item->serialize(), 0); // numbering off
    EXPECT_EQ(item->contents().string(), QStringLiteral("No. XXX of xxx"));
    item->setIsSerialized(true);
    // Drops the edits made so far, so that canUndo() below speaks for serialize() alone.
    doc.undoManager().removeAllActions();

    // Returns the next number, not the printed one: 7 goes into the text and 8 becomes the new
    // start.
    EXPECT_EQ(item->serialize(), 8);
    EXPECT_EQ(item->contents().string(), QStringLiteral("No. 000007 of 000007"));
    EXPECT_EQ(item->serializedValue(), 8);
    // Numbering leaves nothing on the undo stack, so an undo cannot bring a used number back.
    EXPECT_FALSE(doc.undoManager().canUndo());
    EXPECT_TRUE(doc.isDocumentEdited());

    // The tokens were used up by the first numbering, so new text has to supply one; the count
    // goes on from 8.
    item->setContents(QStringLiteral("n=xxx"));
    item->setSerializationZeroPads(false);
    item->setSerializationIncrement(5);
    // Prints the current 8 and then adds the increment of 5, giving 13. Without zero padding the
    // digit count of 6 has no effect.
    EXPECT_EQ(item->serialize(), 13);
    EXPECT_EQ(item->contents().string(), QStringLiteral("n=8"));

    // An empty token can match nothing, so the call returns 0 and the number is not used up.
    item->setSerializationToken(QString());
    EXPECT_EQ(item->serialize(), 0);
    EXPECT_EQ(item->serializationStart(), 13);
}

TEST_F(TextItemTest, PreviewBackupRestoresTheTemplateText)
{
    TRTextItem item;
    item.setContents(QStringLiteral("<<FirstName>>"));
    item.backupContentsForEditing();
    item.contents().setString(QStringLiteral("John"));
    item.restoreContentsForEditing();
    EXPECT_EQ(item.contents().string(), QStringLiteral("<<FirstName>>"));
    // Restoring also empties the backup, which is why the second restore below leaves "kept" in
    // place.
    EXPECT_TRUE(item.backedUpContents().isEmpty());
    item.contents().setString(QStringLiteral("kept"));
    item.restoreContentsForEditing(); // an empty backup changes nothing
    EXPECT_EQ(item.contents().string(), QStringLiteral("kept"));
}

TEST_F(TextItemTest, ArchiveKeysRoundTripWithOneAlignment)
{
    fnd::ArchiveRegistry registry;
    // The archiver and the unarchiver below share this registry, so the text classes are
    // registered before either is made.
    registerTextArchiveClasses(&registry);
    TRTextItem item;
    TextStorage styled;
    // The two paragraphs differ in font and alignment. The fonts must survive one by one, but only
    // the first alignment does.
    TextAttributes first = fontAttrs(12, true), second = fontAttrs(9, false);
    first.alignment = TRTextAlignmentCenter;
    second.alignment = TRTextAlignmentRight;
    styled.append(QStringLiteral("Name\n"), first);
    styled.append(QStringLiteral("Street"), second);
    item.setContents(styled);
    item.setFormatting(TRTextFormattingWraps | TRTextFormattingBottom);
    item.setIsSerialized(true);
    item.setSerializationToken(QStringLiteral("###"));

    fnd::KeyedArchiver a(registry);
    item.encodeTextItemKeys(a);
    const QByteArray data = a.encodedData();
    ASSERT_FALSE(data.isEmpty()) << a.errorMessage().toStdString();

    // Set to another value after encoding, so that the 9 found at the end can only come from
    // decoding.
    defaults().setInteger("TRTextItemDefaultFormatting", 3);
    fnd::KeyedUnarchiver u(data, registry);
    TRTextItem back;
    back.decodeTextItemKeys(u);
    ASSERT_FALSE(u.failed()) << u.errorMessage().toStdString();
    EXPECT_EQ(back.contents().string(), styled.string());
    EXPECT_EQ(back.contents().runs().size(), 2);
    // "Name" and its line break take five characters, so index 8 lies in "Street", which was given
    // right alignment.
    EXPECT_EQ(back.contents().attributesAt(8).alignment, TRTextAlignmentCenter); // every paragraph
    EXPECT_TRUE(sameFont(*back.contents().attributesAt(8).font, *second.font));
    EXPECT_EQ(back.formatting(), TRTextFormattingWraps | TRTextFormattingBottom);
    EXPECT_TRUE(back.isSerialized());
    EXPECT_EQ(back.serializationToken(), QStringLiteral("###"));
    // Opening a label rewrites the class's defaults.
    EXPECT_EQ(defaults().integerForKey("TRTextItemDefaultFormatting"), 9);
    // The traits come from the first run, which is bold; the second one is not.
    EXPECT_EQ(defaults().integerForKey("TRTextItemDefaultFontTraits"), TRBoldFontMask);
}

TEST_F(TextItemTest, StyledTextSurvivesALabelFile)
{
    auto item = insertedItem(doc);
    TextStorage styled;
    TextAttributes serif;
    // Family, traits and size all differ from the first run, so each has to pass through the file.
    serif.font = fontWithFamily(QStringLiteral("DejaVu Serif"), TRItalicFontMask, 9);
    styled.append(QStringLiteral("Heading\n"), fontAttrs(16, true));
    styled.append(QStringLiteral("body in serif"), serif);
    item->setContents(styled);
    const QString path = settingsDir.filePath("styled.trvLabel");
    QString error;
    ASSERT_TRUE(doc.writeWithBackupToFile(path, "Label", SaveOperationSave, error)) << error.toStdString();

    TRDocument back{{1, 1}, {0, 0}, 0};
    ASSERT_TRUE(back.readFromFile(path, "Label", error)) << error.toStdString();
    auto text = std::dynamic_pointer_cast<TRTextItem>(back.labelItems().at(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->contents().string(), styled.string());
    const QList<TextRun> runs = text->contents().runs();
    ASSERT_EQ(runs.size(), 2);
    // "Heading" and its line break make eight characters; the break stays with the run before it.
    EXPECT_EQ(runs[0].length, 8);
    EXPECT_TRUE(sameFont(*runs[0].attributes.font, *fontAttrs(16, true).font));
    EXPECT_TRUE(sameFont(*runs[1].attributes.font, *serif.font));
    EXPECT_TRUE(runs[1].attributes.font->italic());
}

TEST_F(TextItemTest, FormattingCommands)
{
    TRTextItem item;
    item.setContents(QStringLiteral("text"));
    // The item starts at the top, and alignTop therefore comes last in the table, where it has
    // something to change. Each command may replace only the vertical part; wrapping and shrinking
    // must stay set.
    item.setFormatting(TRTextFormattingWraps | TRTextFormattingTop | TRTextFormattingShrinksToFit);
    const struct {
        void (TRTextItem::*command)();
        int vertical;
    } rows[] = {{&TRTextItem::alignMiddle, TRTextFormattingMiddle},
                {&TRTextItem::alignBottom, TRTextFormattingBottom},
                {&TRTextItem::alignTop, TRTextFormattingTop}};
    for (const auto& row : rows) {
        (item.*row.command)();
        EXPECT_EQ(item.formatting(), TRTextFormattingWraps | TRTextFormattingShrinksToFit | row.vertical);
    }
    item.alignRight();
    EXPECT_EQ(item.alignment(), TRTextAlignmentRight);
    // The command is a switch: the first call turns the underline on, the second turns it off.
    item.underline();
    EXPECT_TRUE(item.isUnderlined());
    item.underline();
    EXPECT_FALSE(item.isUnderlined());
    // The second argument tells whether the trait is taken away: false adds bold, true removes it.
    item.addFontTrait(TRBoldFontMask, false);
    EXPECT_TRUE(item.font()->bold());
    EXPECT_EQ(defaults().integerForKey("TRTextItemDefaultFontTraits"), TRBoldFontMask);
    item.addFontTrait(TRBoldFontMask, true);
    EXPECT_FALSE(item.font()->bold());
}
