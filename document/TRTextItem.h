// The label item that shows styled text in its box, and the base of every
// text kind (return address, barcode, address). Its text is a TextStorage;
// a second storage keeps the template text while the document previews a
// record or prints.
#pragma once

#include "TRLabelItem.h"
#include "TextLayout.h"
#include "TextStorage.h"
#include "FieldSubstitution.h"

#include <QFont>

#include <functional>
#include <memory>
#include <utility>
#include <optional>

namespace fnd {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace fnd

// Font-manager trait bits as the defaults store them.
enum TRFontTrait : int { TRItalicFontMask = 1, TRBoldFontMask = 2 };

class TRTextItem;

// The in-place editor lives with the widgets; the views library installs it.
class TRTextEditorService {
public:
    virtual ~TRTextEditorService() = default;
    virtual void startEditing(TRTextItem& item, QMouseEvent* event, TRView& view) = 0;
    virtual void endEditing(TRTextItem& item, TRView& view) = 0;
    // The view the item is edited in changed its zoom: the editor follows.
    virtual void viewDidChangeScale(TRTextItem& item) = 0;
    // Where the editor's selection starts, for the font the item reports.
    virtual qsizetype selectionStart(const TRTextItem& item) const = 0;
    // Font and attribute commands go to the shared editor while it is in use.
    virtual bool sharedEditorInUse() const = 0;
    virtual void changeFont(const std::function<QFont(const QFont&)>& convert) = 0;
    virtual void changeAttributes(const std::function<TextAttributes(const TextAttributes&)>& convert) = 0;
    virtual void underline() = 0;

    static TRTextEditorService* shared();
    static void setShared(TRTextEditorService* service);
};

class TRTextItem : public TRLabelItem {
public:
    TRTextItem();
    explicit TRTextItem(const fnd::Rect& bounds);
    ~TRTextItem() override;

    QString className() const override { return QStringLiteral("TRTextItem"); }
    // Registers the class's defaults (and the shared serial-number defaults).
    virtual void registerClassDefaults() const;

    TextStorage& contents() { return *_contents; }
    const TextStorage& contents() const { return *_contents; }
    void setContents(const TextStorage& text);
    void setContents(const QString& text);
    TextStorage& backedUpContents() { return *_backedUpContents; }
    const TextStorage& backedUpContents() const { return *_backedUpContents; }

    int formatting() const { return _formatting; }
    void setFormatting(int formatting);
    int alignment() const;
    void setAlignment(int alignment);
    std::optional<QFont> font() const;
    void setFont(const QFont& font);
    bool isUnderlined() const;
    const std::optional<QFont>& defaultFont() const { return _defaultFont; }
    void updateDefaultFont();

    // Commands of the canvas and the font panel.
    void alignLeft() { alignAndChange(TRTextAlignmentLeft); }
    void alignRight() { alignAndChange(TRTextAlignmentRight); }
    void alignCenter() { alignAndChange(TRTextAlignmentCenter); }
    void alignTop() { placeAndChange(TRTextFormattingTop); }
    void alignMiddle() { placeAndChange(TRTextFormattingMiddle); }
    void alignBottom() { placeAndChange(TRTextFormattingBottom); }
    void addFontTrait(int trait, bool remove);
    void changeFont(const std::function<QFont(const QFont&)>& convert);
    void changeAttributes(const std::function<TextAttributes(const TextAttributes&)>& convert);
    void underline();

    // Serial numbering.
    bool isSerialized() const { return _serialized; }
    void setIsSerialized(bool on);
    const QString& serializationToken() const { return _serializationToken; }
    void setSerializationToken(const QString& token);
    int serializationStart() const { return _serializationStart; }
    void setSerializationStart(int start);
    int serializationIncrement() const { return _serializationIncrement; }
    void setSerializationIncrement(int increment);
    int serializationDigitCount() const { return _serializationDigitCount; }
    void setSerializationDigitCount(int count);
    bool serializationZeroPads() const { return _serializationZeroPads; }
    void setSerializationZeroPads(bool on);
    QString contentsForSerialization() const { return _contents->string(); }
    QString serializedContent() const;
    // Puts the next number into the text; answers the number after it, or
    // 0 when numbering is off or has no token.
    int serialize();
    int serializedValue() const { return _serializationStart; }

    // Text from the text service replaces the whole text (the address item
    // also turns its barcode on or off).
    virtual void takeServiceText(const QString& text) { setContents(text); }

    void backupContentsForEditing() override;
    void restoreContentsForEditing() override;

    // Layout, drawing, editing.
    virtual fnd::Rect textBounds() const { return bounds(); }
    fnd::Size requiredSize(float maxWidth);
    bool hasNaturalSize() const override { return true; }
    void makeNaturalSize() override;
    bool needsButton(int) const override { return true; }
    bool isEditable() const override { return true; }
    void drawInView(TRView& view, bool selected) override;
    void startEditingWithEvent(QMouseEvent* event, TRView& view) override;
    void endEditingInView(TRView& view) override;
    bool isBeingEdited() const { return _editing; }
    // The editor's bookkeeping.
    void setBeingEdited(bool editing) { _editing = editing; }
    // After an edit made in place: undoing puts the text from before back.
    void registerContentsUndo(const TextStorage& before);

    // Archive keys of the text kinds, after the base's. Encoding first gives
    // all paragraphs the first character's alignment.
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;
    // Answers the object written for the text, for subclasses that store it again.
    std::shared_ptr<fnd::Archivable> encodeTextItemKeys(fnd::KeyedArchiver& coder);
    void decodeTextItemKeys(fnd::KeyedUnarchiver& coder);
    // Whether decoding cut a text to the longest an item holds; answered once.
    bool takeTextCutWhenDecoded() { return std::exchange(_textCutWhenDecoded, false); }

    explicit TRTextItem(DecodingTag);

    // Field tokens of the text written to an archive are renamed through
    // this map while it is set (the live text is left as it is).
    static void setArchiveFieldNameMap(const FieldData* map);
    static const FieldData* archiveFieldNameMap();

protected:
    // For subclasses: storages made and observed, class defaults not yet
    // read; the subclass's constructor calls initFromDefaults(), so that the
    // keys are its own.
    struct DeferDefaultsTag {};
    TRTextItem(const fnd::Rect& bounds, DeferDefaultsTag);
    // The font plain text takes when it arrives without one (decoders of subclasses).
    void setDefaultFont(const QFont& font) { _defaultFont = font; }
    // The creation steps that read the class defaults.
    void initFromDefaults();

private:
    // Where font and underline are read: the editor's selection start while
    // editing (the start of the text past its end), else the first character.
    qsizetype attributePosition() const;
    void alignAndChange(int alignment);
    void placeAndChange(int verticalBit);
    void setWholeAttributes(const TextAttributes& attributes);

    std::unique_ptr<TextStorage> _contents;
    std::unique_ptr<TextStorage> _backedUpContents;
    std::optional<QFont> _defaultFont;
    int _formatting = 0;
    bool _editing = false;
    bool _textCutWhenDecoded = false;
    QString _serializationToken;
    int _serializationStart = 0;
    int _serializationIncrement = 1;
    bool _serializationZeroPads = true;
    int _serializationDigitCount = 6;
    bool _serialized = false;
    int _observer = 0;
};

// A text item whose text starts as the return-address preference; edited
// through the inspector rather than in place.
class TRReturnAddressItem : public TRTextItem {
public:
    TRReturnAddressItem();
    explicit TRReturnAddressItem(const fnd::Rect& bounds);
    QString className() const override { return QStringLiteral("TRReturnAddressItem"); }
    void registerClassDefaults() const override;
    bool isEditable() const override { return false; }
    explicit TRReturnAddressItem(DecodingTag tag) : TRTextItem(tag) {}
};

// Font-manager traits of a font, and a font of a family with traits.
int fontTraits(const QFont& font);
QFont fontWithFamily(const QString& family, int traits, double size);
