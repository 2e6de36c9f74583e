// The item inspector: every setting of one label item in one sheet, with a
// copy of the item in a preview that follows the controls. Only the copy
// changes until OK, which applies the controls to the item itself. One
// controller per edit; its layout is named after the item's class, and the
// class name decides what is read and written. Outlets a layout lacks are
// null, and whatever would touch them is skipped.
#pragma once

#include "TextStorage.h"

#include <QDialog>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QTextEdit;
class TRImage;
class TRLabelItem;
class TRLabelView;

// A symbology the barcode inspector offers: its menu title, the barcode
// kit's type number and whether it is two-dimensional.
struct TRBarcodeMenuEntry {
    const char* title;
    int type;
    bool is2D;
    int dataLimit; // characters a 2-D symbol takes; 0 for linear ones
};

class TREditItemWindowController : public QObject {
    Q_OBJECT
public:
    // Loads the layout of that name; window() is null for a name without one.
    explicit TREditItemWindowController(const QString& windowNibName);
    ~TREditItemWindowController() override;
    static bool hasLayout(const QString& windowNibName);
    // The symbologies the barcode inspector offers, in menu order.
    static const TRBarcodeMenuEntry _barcodes[10];

    QDialog* window() const { return _window; }
    const QString& windowNibName() const { return _nibName; }

    // Keeps the item, makes the copy and sets the controls and the preview;
    // false when the item cannot be copied.
    bool setLabelItemBeingEdited(const std::shared_ptr<TRLabelItem>& item);
    const std::shared_ptr<TRLabelItem>& labelItemBeingEdited() const { return _labelItem; }
    const std::shared_ptr<TRLabelItem>& labelItemCopy() const { return _labelItemCopy; }
    // A deep copy through a keyed archive (under "item"); null when it fails.
    static std::shared_ptr<TRLabelItem> copyItem(const TRLabelItem& item);

    // A new item, not yet on the label: OK's changes are no undo step of
    // their own; the canvas records its creation.
    // A new item's text (its placeholder) is selected, so typing replaces it.
    void setEditsNewItem(bool isNew);
    // Runs with the inspector's return code when OK or Cancel ends it.
    void setDidEnd(std::function<void(int returnCode)> didEnd) { _didEnd = std::move(didEnd); }

    void getSettingsFromItem(TRLabelItem& item);
    void applySettingsToItem(TRLabelItem& item);
    void handleItemAction(QObject* sender);
    void controlTextDidChange(QObject* field);
    void textViewChanged();
    void preparePopUpMenu();
    void setUpSerialization();
    void setUpBarcodeOptions();
    // OK or Cancel of the inspector or of a sub-sheet: the sender's tag is the code.
    void dialogFinished(QObject* sender);

    // Fonts and style of the text kinds.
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

    void cameraSheetDidEnd(int returnCode, const QImage& image);

    QDialog* serializationWindow() const { return _serializationWindow; }
    QDialog* barcodeOptionsWindow() const { return _barcodeOptionsWindow; }
    TRLabelView* preview() const { return _customView; }

private:
    bool isTextKind() const;
    bool isSerialKind() const;
    void loadOutlets();
    void connectControls();
    void windowDidLoad();
    void textWindowDidLoad();
    void barcodeWindowDidLoad();
    QDialog* loadSubSheet(const QString& name);
    void beginSubSheet(QDialog* sheet);
    void endSubSheet(QDialog* sheet, int code);
    void redrawCopy();
    void updateOKForPercent();

    // Each kind's part of reading, applying and reacting.
    void getSerialSettings(TRLabelItem& item);
    void applySerialSettings(TRLabelItem& item);
    void getTextSettings(TRLabelItem& item);
    void applyTextSettings(TRLabelItem& item);
    void getBarcodeSettings(TRLabelItem& item);
    void applyBarcodeSettings(TRLabelItem& item);
    void barcodeAction(QObject* sender);
    void cutBarcodeData(int type, bool is2D);
    void getFrameSettings(TRLabelItem& item);
    void applyFrameSettings(TRLabelItem& item);
    void getImageSettings(TRLabelItem& item);
    void applyImageSettings(TRLabelItem& item);
    void imageAction(QObject* sender);
    void updateImportButton();

    // The character the text queries look at; -1 for empty text.
    qsizetype queryCharacter() const;
    void convertSelectionRuns(const std::function<TextAttributes(const TextAttributes&)>& convert);

    // Item defaults the copy's setters write are put back on Cancel.
    void rememberItemDefaults();
    void restoreItemDefaults();

    QString _nibName;
    QPointer<QDialog> _window;
    std::shared_ptr<TRLabelItem> _labelItem;
    std::shared_ptr<TRLabelItem> _labelItemCopy;
    std::optional<QString> _newFontFamily;
    int _newFontSize = 0;
    unsigned _newFontTraits = 0;
    TRLabelView* _customView = nullptr;
    QTextEdit* _textView = nullptr;
    std::unique_ptr<TextStorage> _text; // what the text kinds' text view shows
    QPushButton* _okButton = nullptr;
    QButtonGroup* _lineWidth = nullptr;
    QButtonGroup* _lineType = nullptr;
    QCheckBox* _leftBorder = nullptr;
    QCheckBox* _topBorder = nullptr;
    QCheckBox* _rightBorder = nullptr;
    QCheckBox* _bottomBorder = nullptr;
    QComboBox* _fontMenu = nullptr;
    QComboBox* _fontSizeMenu = nullptr;
    QPushButton* _fontStyleMenu = nullptr;
    QMenu* _styleMenu = nullptr;
    QAction* _boldItem = nullptr;
    QAction* _italicItem = nullptr;
    QAction* _underlineItem = nullptr;
    QButtonGroup* _horizontalAlignment = nullptr;
    QButtonGroup* _verticalAlignment = nullptr;
    QCheckBox* _shrinksToFit = nullptr;
    QCheckBox* _wraps = nullptr;
    QPushButton* _importButton = nullptr;
    QButtonGroup* _importSource = nullptr;
    QButtonGroup* _scalingMethod = nullptr;
    QLineEdit* _scalingFactor = nullptr;
    QSlider* _brightness = nullptr;
    QSlider* _contrast = nullptr;
    float _brightnessValue = 1.0f; // exact values; a slider's steps would round them
    float _contrastValue = 1.0f;
    std::shared_ptr<TRImage> _image;
    QButtonGroup* _barcodeLocation = nullptr;
    QComboBox* _symbologyMenu = nullptr;
    QLabel* _barcodeError = nullptr;
    QCheckBox* _autoChecksum = nullptr;
    QPushButton* _barcodeOptionsButton = nullptr;
    QPointer<QDialog> _barcodeOptionsWindow;
    QButtonGroup* _barcodeTextDisplay = nullptr;
    QComboBox* _barWidthRatio = nullptr;
    QComboBox* _barWidthMinimum = nullptr;
    QPushButton* _revertToDefaultOptions = nullptr;
    QCheckBox* _serialization = nullptr;
    QPushButton* _serializationSetup = nullptr;
    QPointer<QDialog> _serializationWindow;
    QLineEdit* _serializationString = nullptr;
    QLineEdit* _serializationStart = nullptr;
    QLineEdit* _serializationIncrement = nullptr;
    QCheckBox* _serializationZeroPadding = nullptr;
    QLineEdit* _serializationNumDigits = nullptr;
    QPushButton* _serialOKButton = nullptr;

    // The copy's values when a sub-sheet opened, put back by its Cancel.
    std::shared_ptr<TRLabelItem> _subSheetSnapshot;
    std::optional<QMap<QString, QVariant>> _storedDefaults;
    std::function<void(int)> _didEnd;
    bool _editsNewItem = false;
    bool _finished = false;
    int _changingText = 0; // the text view changed by the controller itself, not by typing
    bool _readingSettings = false;
};
