// The inspectors of the text kinds: the text with its fonts, styles and
// alignment, wrapping and shrinking; the plain text item's serial numbers
// and the address item's barcode place.
#pragma once

#include "TREditItemWindowController.h"
#include "TextStorage.h"

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class TREditItemSerialization;
class TRTextItem;
namespace Ui {
class TRAddressItem;
class TRReturnAddressItem;
class TRTextItem;
}

// The controls every text kind's layout has.
struct TRTextControls {
    QTextEdit* textView;
    QComboBox* fontMenu;
    QComboBox* fontSizeMenu;
    QPushButton* fontStyleMenu;
    QButtonGroup* horizontalAlignment;
    QButtonGroup* verticalAlignment;
    QCheckBox* shrinksToFit;
    QCheckBox* wraps;
};

class TREditTextController : public TREditItemWindowController {
public:
    ~TREditTextController() override;

    void getSettingsFromItem(TRLabelItem& item) override;
    void applySettingsToItem(TRLabelItem& item) override;
    void textViewChanged();
    void preparePopUpMenu();

    // Fonts and style.
    void menuChoiceChangeFont(QComboBox* menu, int index);
    TextAttributes convertAttributes(const TextAttributes& attributes) const;
    void addFontTrait(int trait);
    void changeFont();
    void underline();
    unsigned tag() const { return _newFontTraits; }
    QFont selectedFontInView() const;
    bool underlineStateOfTextInView() const;
    unsigned traitsOfSelectedFont() const;
    unsigned availableTraitsOfSelectedFont() const;
    QMenu* styleMenu() const { return _styleMenu; }

protected:
    explicit TREditTextController(const QString& windowNibName);
    // Each kind calls this once its layout is on window().
    void textWindowDidLoad(const TRTextControls& controls);
    void itemAction(QObject* sender) override;
    QTextEdit* textView() const override { return _c.textView; }
    // A kind's own controls, read before the copy takes the text's.
    virtual void getKindSettings(TRTextItem&) {}
    virtual void applyKindSettings(TRTextItem&) {}

private:
    // The character the text queries look at; -1 for empty text.
    qsizetype queryCharacter() const;
    void convertSelectionRuns(const std::function<TextAttributes(const TextAttributes&)>& convert);

    TRTextControls _c {};
    std::unique_ptr<TextStorage> _text; // what the text view shows
    QMenu* _styleMenu = nullptr;
    QAction* _boldItem = nullptr;
    QAction* _italicItem = nullptr;
    QAction* _underlineItem = nullptr;
    std::optional<QString> _newFontFamily;
    int _newFontSize = 0;
    unsigned _newFontTraits = 0;
    int _changingText = 0; // the text view changed by the controller itself, not by typing
};

class TREditTextItemController final : public TREditTextController {
public:
    TREditTextItemController();
    ~TREditTextItemController() override;
    QDialog* serializationWindow() const;
    void getSettingsFromItem(TRLabelItem& item) override;
    void applySettingsToItem(TRLabelItem& item) override;
    void controlTextDidChange(QObject* field) override;

protected:
    void itemAction(QObject* sender) override;
    void revertSubSheet(QDialog* sheet, TRLabelItem& copy, const TRLabelItem& before) override;

private:
    std::unique_ptr<Ui::TRTextItem> _ui;
    std::unique_ptr<TREditItemSerialization> _serial;
};

class TREditReturnAddressItemController final : public TREditTextController {
public:
    TREditReturnAddressItemController();
    ~TREditReturnAddressItemController() override;

private:
    std::unique_ptr<Ui::TRReturnAddressItem> _ui;
};

class TREditAddressItemController final : public TREditTextController {
public:
    TREditAddressItemController();
    ~TREditAddressItemController() override;

protected:
    void getKindSettings(TRTextItem& item) override;
    void applyKindSettings(TRTextItem& item) override;

private:
    std::unique_ptr<Ui::TRAddressItem> _ui;
};
