/*
 * Checks the filling of <<Name>> tokens from a record and the tidying of lines, commas and blanks
 * that follows it. Short texts go through substitutedString, mostly from a table, while styled
 * text goes through substituteFieldData, which is handed the set of names to replace, gathered in
 * one test by scanFieldNames. The large inputs compare the length of the result with a figure
 * worked out by hand, which also exposes work that grows faster than the text.
 */
#include "FieldSubstitution.h"

#include <gtest/gtest.h>

using merge::substitutedString;

namespace {

struct Case {
    const char* what;
    QString text;
    FieldData record;
    QString expected;
};

// Has no Company, City or State, so the tokens for those stand for missing fields in the table.
const FieldData kJohn = {
    {QStringLiteral("FirstName"), QStringLiteral("John")},
    {QStringLiteral("LastName"), QStringLiteral("Smith")},
    {QStringLiteral("Address"), QStringLiteral("1 Main St")},
    {QStringLiteral("ZIP"), QStringLiteral("12345")},
};

} // namespace

TEST(FieldSubstitution, PipelineTable)
{
    // Example for the comma row: with City and State missing, the second line becomes a comma,
    // blanks and 12345, and tidying leaves 12345. A line emptied by its token goes together with
    // its line end, while a line that was already empty in the template stays.
    const Case cases[] = {
        {"line that became empty vanishes", "<<FirstName>> <<LastName>>\n<<Company>>\n<<Address>>", kJohn,
         "John Smith\n1 Main St"},
        {"leading comma and blanks go", "<<Address>>\n<<City>>, <<State>> <<ZIP>>", kJohn, "1 Main St\n12345"},
        {"trailing comma goes", "<<ZIP>>, <<City>>", kJohn, "12345"},
        {"commas inside a line stay", "<<LastName>>, <<FirstName>>", kJohn, "Smith, John"},
        {"one empty line of the template stays", "<<FirstName>>\n\n<<ZIP>>", kJohn, "John\n\n12345"},
        {"two empty lines stay", "<<FirstName>>\n\n\n<<ZIP>>", kJohn, "John\n\n\n12345"},
        {"empty lines around an emptied line", "A\n\n<<Company>>\nB", kJohn, "A\n\nB"},
        {"value holding its own token goes in once", "<<FirstName>>", {{"FirstName", "Dr <<FirstName>>"}},
         "Dr <<FirstName>>"},
        {"unclosed token stays", "Dear <<FirstName", kJohn, "Dear <<FirstName"},
        {"carriage returns are line ends", "<<FirstName>>\r<<Company>>\r\r<<ZIP>>", kJohn, "John\n\n12345"},
        {"blank after << is skipped by the scan, not by the match", "<< ZIP>>", kJohn, "<< ZIP>>"},
        {"lookup is exact; the token still goes", "<<zip>>", kJohn, ""},
        {"tokens differing in case each take their own value", "<<Zip>>-<<ZIP>>",
         {{"Zip", "a"}, {"ZIP", "b"}}, "a-b"},
        {"line ends inside a value collapse", "<<Address>>\n<<ZIP>>", {{"Address", "x\n\n\ny"}, {"ZIP", "1"}},
         "x\ny\n1"},
        {"white space at both ends goes", "\n  <<Company>>\n<<FirstName>>  \n\n", kJohn, "John"},
        {"no tokens, nothing but tidying", "plain, text", {}, "plain, text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(substitutedString(c.text, c.record), c.expected) << c.what;
}

TEST(FieldSubstitution, TokenConversionKeepsLayoutAndUnknownTokens)
{
    const FieldData toLocal = {{"FirstName", "Vorname"}, {"ZIP", "PLZ"}};
    const QString text = QStringLiteral("<<FirstName>>\n\n<<Other>>\r<<ZIP>>");
    // With true, names are exchanged instead of filled in: the new name keeps its brackets, and a
    // token without an entry stays. Carriage returns still become line feeds, so converting back
    // restores the names but not the \r.
    const QString local = substitutedString(text, toLocal, true);
    EXPECT_EQ(local, QStringLiteral("<<Vorname>>\n\n<<Other>>\n<<PLZ>>"));
    const FieldData back = {{"Vorname", "FirstName"}, {"PLZ", "ZIP"}};
    EXPECT_EQ(substitutedString(local, back, true), QStringLiteral("<<FirstName>>\n\n<<Other>>\n<<ZIP>>"));
}

TEST(FieldSubstitution, ScanningNames)
{
    QSet<QString> names;
    merge::scanFieldNames(QStringLiteral("<<A>> <<  B >> <<>> << >> <<A>> x<<rest of\ntext"), names);
    // Blanks are dropped before a name but kept after it, as in "B ". Empty tokens give no name,
    // the repeated A counts once, and an unclosed token runs to the end of the text, across the
    // line end.
    EXPECT_EQ(names, (QSet<QString>{"A", "B ", "rest of\ntext"}));
}

TEST(FieldSubstitution, ValuesHoldingTokensDoNotGrow)
{
    // Each value names the other twice: filled once, never again.
    FieldData d;
    QString text;
    for (int i = 0; i < 2000; ++i) {
        d.insert(QStringLiteral("F%1").arg(i), QStringLiteral("<<F%1>><<F%1>>").arg(i + 1));
        text += QStringLiteral("<<F%1>>\n").arg(i);
    }
    const QString out = substitutedString(text, d);
    // The longest line is two tokens like <<F2000>> and a line end, 19 characters, so 2000 lines
    // stay below 38000 and under the bound of 64000. Filling the inserted tokens again would
    // double the text at each step.
    EXPECT_LT(out.size(), 2 * 2000 * 16);
    EXPECT_TRUE(out.startsWith(QStringLiteral("<<F1>><<F1>>\n<<F2>><<F2>>")));
}

TEST(FieldSubstitution, LargeTextWithManyEmptyLinesAndTokens)
{
    // A megabyte of empty lines and tokens: every pass stays linear.
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("<<A>>\n\n\n");
    const QString out = substitutedString(text, {{"A", "v"}});
    // Each piece shrinks to v and three line ends, four characters; the last three line ends are
    // trimmed as white space at the end.
    EXPECT_EQ(out.size(), 100000 * 4 - 3);
    EXPECT_TRUE(out.startsWith(QStringLiteral("v\n\n\nv")));
}

TEST(FieldSubstitution, ManyOpeningsBeforeOneCloseAreScannedOnce)
{
    // Hundreds of thousands of "<< " that no name matches, one ">>" at the end:
    // the text stays as it was, and the scan does not start over at every "<<".
    QString text = QStringLiteral("<<A>>\n");
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("<< ");
    text += QStringLiteral(">>");
    const QString out = substitutedString(text, {{"A", "v"}});
    // Only <<A>> changes, from five characters to one, hence four fewer.
    EXPECT_EQ(out.size(), text.size() - 4);
    EXPECT_TRUE(out.startsWith(QStringLiteral("v\n<< << ")));
    EXPECT_TRUE(out.endsWith(QStringLiteral("<< >>")));
}

TEST(FieldSubstitution, StyledTextKeepsTheAttributesAroundEachValue)
{
    TextAttributes bold;
    bold.font = QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
    TextAttributes plain;
    plain.font = QFont(QStringLiteral("DejaVu Sans"), 10);
    TextStorage s;
    s.append(QStringLiteral("<<FirstName>>\n"), bold);
    s.append(QStringLiteral("<<Company>>\n<<Address>>"), plain);
    QSet<QString> names;
    // The names are collected first, because substituteFieldData works from the set it is given.
    merge::scanFieldNames(s.string(), names);
    merge::substituteFieldData(s, names, kJohn, false);
    EXPECT_EQ(s.string(), QStringLiteral("John\n1 Main St"));
    EXPECT_TRUE(sameFont(*s.attributesAt(0).font, *bold.font));
    // Index 6 is the blank after the 1: "John" and its line end take 0 to 4, and the emptied
    // Company line is gone.
    EXPECT_TRUE(sameFont(*s.attributesAt(6).font, *plain.font));
}

TEST(FieldSubstitution, StyledTextWithTensOfThousandsOfTokens)
{
    // Each replacement used to rebuild the whole plain string to learn the length.
    TextStorage s;
    QString text;
    for (int i = 0; i < 50000; ++i)
        text += QStringLiteral("<<A>>, <<B>>\n");
    s.setString(text);
    merge::substituteFieldData(s, QSet<QString>{"A", "B"}, {{"A", "v"}}, false);
    // Each line becomes "v, " once B is emptied, then v after tidying. With its line end that is
    // two characters, less the final line end, which is trimmed.
    EXPECT_EQ(s.length(), 50000 * 2 - 1);
    EXPECT_EQ(s.string().size(), s.length());
    EXPECT_TRUE(s.string().startsWith(QStringLiteral("v\nv\n")));
}

TEST(ReplacementCategory, ReplaceAllSearchesAgainFromTheStart)
{
    QString s = QStringLiteral("aaaa");
    // Three replacements: aaaa, aaa, aa, a. Going on after each match would make only two and
    // leave aa.
    EXPECT_EQ(replaceOccurrences(s, "aa", "a", Qt::CaseSensitive, 0, s.size()), 3);
    EXPECT_EQ(s, QStringLiteral("a"));
    QString t = QStringLiteral("x<<A>>y<<a>>");
    // Here the replacement contains the search text, so searching again from the start would never
    // end; each match is replaced once.
    EXPECT_EQ(replaceOccurrences(t, "<<a>>", "<<a>>!", Qt::CaseInsensitive, 0, t.size()), 2);
    EXPECT_EQ(t, QStringLiteral("x<<a>>!y<<a>>!"));
    // An empty search text matches nothing, rather than matching everywhere.
    EXPECT_EQ(replaceOccurrences(t, "", "z", Qt::CaseSensitive, 0, t.size()), 0);
    // Commas and blanks go from both ends of each line, while the empty line between them stays.
    EXPECT_EQ(merge::stripExtraCommas(QStringLiteral(",,a, \n\n,b,")), QStringLiteral("a\n\nb"));
}
