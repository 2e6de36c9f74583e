// Styled text of a text item: a QTextDocument behind the attributed-string
// rules the items rely on. Characters are addressed by index, a paragraph
// break counts as one "\n"; a replaced range takes the attributes of its first
// replaced character (or of the character before it when nothing is replaced).
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

// Horizontal alignment of a paragraph, in the item's own numbering.
enum TRTextAlignment { TRTextAlignmentLeft = 0, TRTextAlignmentRight = 1, TRTextAlignmentCenter = 2 };

struct TextAttributes {
    std::optional<QFont> font;   // absent: the character has no font attribute
    std::optional<int> alignment; // paragraph style; absent: no paragraph style
    int underline = 0;
    std::optional<QColor> color;

    friend bool operator==(const TextAttributes& a, const TextAttributes& b);
};

// A font is the same when its family, size and style are.
bool sameFont(const QFont& a, const QFont& b);

struct TextRun {
    qsizetype length = 0;
    TextAttributes attributes;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

class TextStorage {
public:
    TextStorage();
    explicit TextStorage(const QString& text, const TextAttributes& attributes = {});
    TextStorage(const TextStorage& other);
    TextStorage& operator=(const TextStorage& other);
    ~TextStorage();

    const QString& string() const;
    qsizetype length() const;
    bool isEmpty() const { return length() == 0; }

    void replaceCharacters(qsizetype location, qsizetype length, const QString& text);
    void deleteCharacters(qsizetype location, qsizetype length) { replaceCharacters(location, length, {}); }
    // The whole text; the new characters take the first character's attributes.
    void setString(const QString& text) { replaceCharacters(0, length(), text); }
    // Text and attributes of another storage.
    void setAttributedString(const TextStorage& other);
    void append(const QString& text, const TextAttributes& attributes);

    TextAttributes attributesAt(qsizetype index) const;
    // Replaces the attributes of a range (the alignment reaches whole paragraphs).
    void setAttributes(const TextAttributes& attributes, qsizetype location, qsizetype length);
    void setFont(const QFont& font); // whole text
    void setAlignment(int alignment); // whole text
    QList<TextRun> runs() const;

    // Same characters and same attributes.
    bool operator==(const TextStorage& other) const;

    // Several edits that observers hear of once.
    void beginEditing();
    void endEditing();

    // Called after each edit, also edits made through document() by an editor.
    using Observer = std::function<void()>;
    int addObserver(Observer observer);
    void removeObserver(int token);

    // For layout, drawing and the in-place editor.
    QTextDocument* document() const { return _document.get(); }

private:
    void connectDocument();
    void changed();

    std::unique_ptr<QTextDocument> _document;
    QMetaObject::Connection _connection;
    QMetaObject::Connection _staleConnection;
    mutable QString _string;
    mutable bool _stringValid = false;
    int _editing = 0;
    bool _pendingChange = false;
    int _nextObserver = 1;
    QList<std::pair<int, Observer>> _observers;
};
