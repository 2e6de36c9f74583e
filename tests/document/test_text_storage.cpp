/*
 * Builds small texts in a TextStorage, edits them by range or as a whole, and reads back the
 * string, the runs and the attributes. Several tests start from the ten characters of twoRuns(),
 * so their offsets count into "Bold plain", with the run boundary at 4. The last test edits the
 * underlying QTextDocument directly, to check what the storage answers from inside a cursor
 * signal.
 */
#include "TextStorage.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

namespace {

QFont dejaVu(double size, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

TextAttributes withFont(const QFont& f)
{
    TextAttributes a;
    a.font = f;
    return a;
}

// "Bold" in 14 pt bold, then " plain" in 10 pt.
TextStorage twoRuns()
{
    TextStorage s;
    s.append(QStringLiteral("Bold"), withFont(dejaVu(14, true)));
    s.append(QStringLiteral(" plain"), withFont(dejaVu(10)));
    return s;
}

} // namespace

TEST(TextStorage, ReplacedRangeTakesFirstReplacedCharacterAttributes)
{
    TextStorage s = twoRuns();
    s.replaceCharacters(2, 5, QStringLiteral("XY")); // "ld pl" -> "XY": from the bold run
    EXPECT_EQ(s.string(), QStringLiteral("BoXYain"));
    // The text now has seven characters: index 3 is the inserted Y, index 4 the "a" that stood at
    // 7. The two checks therefore sit on either side of the run boundary.
    EXPECT_TRUE(sameFont(*s.attributesAt(3).font, dejaVu(14, true)));
    EXPECT_TRUE(sameFont(*s.attributesAt(4).font, dejaVu(10)));

    // Inserting takes the attributes of the character before.
    s.replaceCharacters(7, 0, QStringLiteral("!"));
    EXPECT_TRUE(sameFont(*s.attributesAt(7).font, dejaVu(10)));

    // The whole text replaced by a plain string: the first character's attributes.
    s.setString(QStringLiteral("new text"));
    ASSERT_EQ(s.runs().size(), 1);
    EXPECT_TRUE(sameFont(*s.attributesAt(0).font, dejaVu(14, true)));
}

TEST(TextStorage, ParagraphBreaksCountAsOneCharacter)
{
    TextStorage s(QStringLiteral("one\ntwo\r\nthree"));
    // The "\r\n" is folded into one break, so the text starts with 13 characters; the swap of one
    // character below keeps that, and the inserted break makes 14.
    EXPECT_EQ(s.string(), QStringLiteral("one\ntwo\nthree"));
    s.replaceCharacters(3, 1, QStringLiteral(" "));
    EXPECT_EQ(s.string(), QStringLiteral("one two\nthree"));
    s.replaceCharacters(0, 0, QStringLiteral("\n"));
    EXPECT_EQ(s.length(), 14);
}

TEST(TextStorage, CopyAndEqualityCoverAttributes)
{
    const TextStorage a = twoRuns();
    TextStorage b(a);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(b.runs().size(), 2);
    // Gives the first run the font of the second without touching a character, so the inequality
    // comes from attributes alone. If the copy shared its state with a, both would change and
    // still compare equal.
    b.setAttributes(withFont(dejaVu(10)), 0, 4);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(b.string(), a.string());
    b = a;
    EXPECT_TRUE(a == b);
}

TEST(TextStorage, AlignmentIsPerParagraphAndSetWhole)
{
    TextStorage s(QStringLiteral("left\nright"));
    TextAttributes right;
    right.alignment = TRTextAlignmentRight;
    // The second paragraph starts at 5, after the break, and is five characters long, so index 9
    // below is its last one.
    s.setAttributes(right, 5, 5);
    EXPECT_EQ(s.attributesAt(0).alignment, std::nullopt);
    EXPECT_EQ(s.attributesAt(6).alignment, TRTextAlignmentRight);
    s.setAlignment(TRTextAlignmentCenter);
    EXPECT_EQ(s.attributesAt(0).alignment, TRTextAlignmentCenter);
    EXPECT_EQ(s.attributesAt(9).alignment, TRTextAlignmentCenter);
}

TEST(TextStorage, SetFontKeepsUnderlineAndObserversHearBatchesOnce)
{
    TextStorage s = twoRuns();
    TextAttributes u = s.attributesAt(5);
    u.underline = 1;
    s.setAttributes(u, 4, 6);
    int calls = 0;
    // Added after the underline edit, so that only setFont, which crosses two runs, is counted.
    const int token = s.addObserver([&] { ++calls; });
    s.setFont(dejaVu(8));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sameFont(*s.attributesAt(0).font, dejaVu(8)));
    EXPECT_EQ(s.attributesAt(0).underline, 0);
    EXPECT_EQ(s.attributesAt(6).underline, 1);
    s.removeObserver(token);
    s.setString(QStringLiteral("x"));
    EXPECT_EQ(calls, 1);
}

// A text view reports its cursor before the edit's contentsChanged: what its
// handlers read of the storage then is the text as it now is.
TEST(TextStorage, CursorHandlersReadTheTextAfterTheEdit)
{
    TextStorage s = twoRuns();
    QTextDocument* doc = s.document();
    doc->documentLayout(); // laid out, as a text view has it
    QTextCursor follower(doc);
    follower.movePosition(QTextCursor::End);
    std::vector<std::pair<qsizetype, QString>> read;
    QObject::connect(doc, &QTextDocument::cursorPositionChanged, [&] { read.emplace_back(s.length(), s.string()); });
    ASSERT_EQ(s.string(), QStringLiteral("Bold plain")); // the kept string, from before
    QTextCursor edit(doc);
    edit.select(QTextCursor::Document);
    edit.insertText(QStringLiteral("W"));
    // Without a recorded signal the loop below would check nothing and pass.
    ASSERT_FALSE(read.empty());
    for (const auto& [length, text] : read) {
        EXPECT_EQ(length, 1);
        EXPECT_EQ(text, QStringLiteral("W"));
    }
    EXPECT_EQ(s.length(), 1);
}
