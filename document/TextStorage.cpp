/*
 * Keeps styled text in a QTextDocument and translates between Qt's character and block formats and
 * the items' own attribute values. Edits by range are clamped to the text and made through a
 * QTextCursor inside beginEditing and endEditing, so nested edits reach observers as one
 * notification when the outermost bracket closes. The document's signals drive that path, which is
 * why edits made directly on the document are reported too. The plain string is rebuilt on demand
 * after a change, while length and attributes are read from the document.
 */
#include "TextStorage.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

Qt::Alignment toQtAlignment(int alignment)
{
    switch (alignment) {
    case TRTextAlignmentRight: return Qt::AlignRight;
    case TRTextAlignmentCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// A block without the property gives nullopt, which stays distinct from an explicit left.
// Justified text counts as left.
std::optional<int> alignmentOf(const QTextBlockFormat& format)
{
    if (!format.hasProperty(QTextFormat::BlockAlignment))
        return std::nullopt;
    Qt::Alignment a = format.alignment();
    if (a & Qt::AlignRight)
        return TRTextAlignmentRight;
    if (a & Qt::AlignHCenter)
        return TRTextAlignmentCenter;
    return TRTextAlignmentLeft;
}

// Underline is not tested, so a format that is merely underlined reads back as having no font.
bool hasFont(const QTextCharFormat& f)
{
    return f.hasProperty(QTextFormat::FontFamilies) || f.hasProperty(QTextFormat::FontFamily)
        || f.hasProperty(QTextFormat::FontPointSize) || f.hasProperty(QTextFormat::FontPixelSize);
}

QTextCharFormat toFormat(const TextAttributes& a)
{
    QTextCharFormat f;
    if (a.font)
        f.setFont(*a.font, QTextCharFormat::FontPropertiesAll);
    // Must come after setFont, which also writes the font's own underline; the separate value has
    // to win. With neither font nor underline the property stays absent.
    if (a.font || a.underline)
        f.setFontUnderline(a.underline != 0);
    if (a.color)
        f.setForeground(*a.color);
    return f;
}

TextAttributes fromFormat(const QTextCharFormat& f)
{
    TextAttributes a;
    if (hasFont(f)) {
        QFont font = f.font();
        // Underline is carried in its own field alone. Alignment stays unset here because it
        // belongs to the block; callers fill it in.
        font.setUnderline(false);
        a.font = font;
    }
    a.underline = f.fontUnderline() ? 1 : 0;
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        a.color = f.foreground().color();
    return a;
}

void setBlockAlignment(QTextCursor& c, std::optional<int> alignment)
{
    QTextBlockFormat bf = c.blockFormat();
    if (alignment)
        bf.setAlignment(toQtAlignment(*alignment));
    else
        bf.clearProperty(QTextFormat::BlockAlignment);
    c.setBlockFormat(bf);
}

void copyDocument(const QTextDocument& from, QTextDocument& to)
{
    to.clear();
    QTextCursor c(&to);
    bool first = true;
    for (QTextBlock b = from.begin(); b.isValid(); b = b.next()) {
        // A cleared document still holds one empty block, so the first paragraph formats that one.
        // Inserting a block for it would leave an extra empty paragraph in front.
        if (first) {
            c.setBlockFormat(b.blockFormat());
            c.setBlockCharFormat(b.charFormat());
            first = false;
        } else {
            c.insertBlock(b.blockFormat(), b.charFormat());
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            c.insertText(fragment.text(), fragment.charFormat());
        }
    }
}

} // namespace

bool sameFont(const QFont& a, const QFont& b)
{
    return a.families() == b.families() && a.pointSizeF() == b.pointSizeF() && a.weight() == b.weight()
        && a.style() == b.style();
}

bool operator==(const TextAttributes& a, const TextAttributes& b)
{
    // Presence is compared first, so both fonts exist when they are dereferenced.
    if (a.font.has_value() != b.font.has_value() || (a.font && !sameFont(*a.font, *b.font)))
        return false;
    return a.alignment == b.alignment && a.underline == b.underline && a.color == b.color;
}

TextStorage::TextStorage()
    : _document(std::make_unique<QTextDocument>())
{
    _document->setUndoRedoEnabled(false);
    _document->setDocumentMargin(0);
    connectDocument();
}

TextStorage::TextStorage(const QString& text, const TextAttributes& attributes)
    : TextStorage()
{
    append(text, attributes);
}

// Observers are not copied; the new storage starts with none.
TextStorage::TextStorage(const TextStorage& other)
    : TextStorage()
{
    copyDocument(*other._document, *_document);
}

TextStorage& TextStorage::operator=(const TextStorage& other)
{
    if (this != &other)
        setAttributedString(other);
    return *this;
}

// Members are destroyed in reverse order, so _observers and _string go before _document. Both
// lambdas capture this, and a late signal would touch destroyed members.
TextStorage::~TextStorage()
{
    // The document may still signal while it goes; nobody is left to hear it.
    QObject::disconnect(_connection);
    QObject::disconnect(_staleConnection);
}

void TextStorage::connectDocument()
{
    _connection = QObject::connect(_document.get(), &QTextDocument::contentsChanged, _document.get(),
                                   [this] { changed(); });
    // A text view's cursor and selection handlers run before contentsChanged
    // and must not read the text from before the edit.
    _staleConnection = QObject::connect(_document.get(), &QTextDocument::contentsChange, _document.get(),
                                        [this] { _stringValid = false; });
}

// Inside an editing bracket a change is only noted, and endEditing reports it. An observer removed
// during a round is still called in that round, since the loop runs over a copy.
void TextStorage::changed()
{
    _stringValid = false;
    if (_editing > 0) {
        _pendingChange = true;
        return;
    }
    // Observers may be removed while they run.
    const auto observers = _observers;
    for (const auto& [token, observer] : observers)
        observer();
}

const QString& TextStorage::string() const
{
    if (!_stringValid) {
        _string = _document->toRawText();
        // One character replaces one, so string indexes keep matching document positions.
        _string.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        _stringValid = true;
    }
    return _string;
}

// Always from the document's count (its last paragraph end is not part of
// the text), never from the kept string: that may be from before an edit
// still being reported. Edits that ask the length do not rebuild the string.
qsizetype TextStorage::length() const
{
    return _document->characterCount() - 1;
}

void TextStorage::replaceCharacters(qsizetype location, qsizetype length, const QString& text)
{
    const qsizetype size = this->length();
    location = std::clamp<qsizetype>(location, 0, size);
    // With 10 characters, location 8 and length 5 are cut to the last 2.
    length = std::clamp<qsizetype>(length, 0, size - location);
    if (length == 0 && text.isEmpty())
        return;
    // The attributes of the first replaced character, else of the one before.
    qsizetype from = length > 0 ? location : location - 1;
    QTextCursor probe(_document.get());
    // A cursor reports the format of the character before it, so index from is read at from + 1.
    // Replacing from index 2 probes position 3; inserting at 4 probes position 4, the format of
    // character 3. This must be read before the edit removes the character.
    probe.setPosition(int(std::clamp<qsizetype>(from + 1, 0, size)));
    QTextCharFormat format = probe.charFormat();

    beginEditing();
    QTextCursor c(_document.get());
    c.setPosition(int(location));
    c.setPosition(int(location + length), QTextCursor::KeepAnchor);
    if (text.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(text, format);
    endEditing();
}

void TextStorage::setAttributedString(const TextStorage& other)
{
    // Copying clears the target first, so copying onto itself would lose the text.
    if (this == &other)
        return;
    beginEditing();
    copyDocument(*other._document, *_document);
    endEditing();
}

void TextStorage::append(const QString& text, const TextAttributes& attributes)
{
    if (text.isEmpty())
        return;
    beginEditing();
    const qsizetype start = length();
    QTextCursor c(_document.get());
    c.movePosition(QTextCursor::End);
    c.insertText(text, toFormat(attributes));
    // insertText applies only the character format; this second pass sets the alignment, which
    // also reaches the existing paragraph the text joins. Start was taken before the insertion:
    // appending 3 characters to 5 covers indexes 5 to 7.
    setAttributes(attributes, start, text.size());
    endEditing();
}

TextAttributes TextStorage::attributesAt(qsizetype index) const
{
    const qsizetype size = length();
    if (size == 0)
        return {};
    index = std::clamp<qsizetype>(index, 0, size - 1);
    QTextCursor c(_document.get());
    c.setPosition(int(index + 1));
    TextAttributes a = fromFormat(c.charFormat());
    // For a paragraph break, findBlock gives the paragraph it ends, matching runs().
    a.alignment = alignmentOf(_document->findBlock(int(index)).blockFormat());
    return a;
}

void TextStorage::setAttributes(const TextAttributes& attributes, qsizetype location, qsizetype length)
{
    const qsizetype size = this->length();
    location = std::clamp<qsizetype>(location, 0, size);
    length = std::clamp<qsizetype>(length, 0, size - location);
    if (length == 0)
        return;
    beginEditing();
    QTextCursor c(_document.get());
    c.setPosition(int(location));
    c.setPosition(int(location + length), QTextCursor::KeepAnchor);
    // The format is replaced, not merged: a font or colour absent from attributes is removed from
    // the range.
    c.setCharFormat(toFormat(attributes));
    setBlockAlignment(c, attributes.alignment);
    endEditing();
}

void TextStorage::setFont(const QFont& font)
{
    if (isEmpty())
        return;
    beginEditing();
    // Run by run, so the underline and colour stay.
    const QList<TextRun> before = runs();
    qsizetype at = 0;
    for (const TextRun& run : before) {
        TextAttributes a = run.attributes;
        a.font = font;
        a.font->setUnderline(false);
        setAttributes(a, at, run.length);
        at += run.length;
    }
    endEditing();
}

void TextStorage::setAlignment(int alignment)
{
    if (isEmpty())
        return;
    beginEditing();
    QTextCursor c(_document.get());
    c.setPosition(0);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    setBlockAlignment(c, alignment);
    endEditing();
}

QList<TextRun> TextStorage::runs() const
{
    QList<TextRun> out;
    auto push = [&out](qsizetype n, const TextAttributes& a) {
        if (n <= 0)
            return;
        // Neighbours with equal attributes are joined, even across paragraphs: "ab\ncd" in one
        // style is a single run of 5. If only the alignments differ, the runs are 3 and 2.
        if (!out.isEmpty() && out.back().attributes == a)
            out.back().length += n;
        else
            out.push_back({n, a});
    };
    for (QTextBlock b = _document->begin(); b.isValid(); b = b.next()) {
        const std::optional<int> alignment = alignmentOf(b.blockFormat());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            TextAttributes a = fromFormat(it.fragment().charFormat());
            a.alignment = alignment;
            push(it.fragment().length(), a);
        }
        if (b.next().isValid()) {
            // The paragraph break belongs to the paragraph it ends.
            TextAttributes a = fromFormat(b.next().charFormat());
            a.alignment = alignment;
            push(1, a);
        }
    }
    return out;
}

bool TextStorage::operator==(const TextStorage& other) const
{
    return string() == other.string() && runs() == other.runs();
}

void TextStorage::beginEditing()
{
    ++_editing;
}

void TextStorage::endEditing()
{
    // An unmatched call is ignored. In setFont the depth goes from 1 to 2 and back for each run,
    // and only the outer call, reaching 0, reports.
    if (_editing == 0 || --_editing > 0)
        return;
    if (_pendingChange) {
        // Cleared before notifying, so an observer that opens and closes a bracket without editing
        // does not report the same change again.
        _pendingChange = false;
        changed();
    }
}

int TextStorage::addObserver(Observer observer)
{
    // Tokens count up and are not reused, so removing an old one cannot hit a later observer.
    const int token = _nextObserver++;
    _observers.push_back({token, std::move(observer)});
    return token;
}

void TextStorage::removeObserver(int token)
{
    _observers.removeIf([token](const auto& entry) { return entry.first == token; });
}
