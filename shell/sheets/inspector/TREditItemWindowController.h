// The item inspector: every setting of one label item in one sheet, with a
// copy of the item in a preview that follows the controls. Only the copy
// changes until OK, which applies the controls to the item itself. One
// controller per edit, of the kind for the item's class; this base owns the
// item and its copy, the preview, OK and Cancel, the sub-sheets' Cancel and
// the item defaults to put back, and each kind reads and applies its own
// layout's controls.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QPushButton;
class QTextEdit;
class TRLabelItem;
class TRLabelView;

class TREditItemWindowController : public QObject {
    Q_OBJECT
public:
    ~TREditItemWindowController() override;
    // The inspector for items of that class; null for a class without one.
    static std::unique_ptr<TREditItemWindowController> controllerForClass(const QString& className);
    static bool hasLayout(const QString& windowNibName);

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

    virtual void getSettingsFromItem(TRLabelItem& item) = 0;
    virtual void applySettingsToItem(TRLabelItem& item) = 0;
    // A control changed: the kind reacts, then the copy takes the controls.
    void handleItemAction(QObject* sender);
    virtual void controlTextDidChange(QObject* field) { handleItemAction(field); }
    // OK or Cancel of the inspector or of a sub-sheet: the sender's tag is the code.
    void dialogFinished(QObject* sender);

    TRLabelView* preview() const { return _customView; }

protected:
    friend class TREditItemSerialization;

    explicit TREditItemWindowController(const QString& windowNibName);
    // Each kind calls this once its layout is on window().
    void windowDidLoad(TRLabelView* preview, QPushButton* okButton, QPushButton* cancelButton);
    // A sub-sheet on the inspector, and its OK and Cancel (Escape included).
    QDialog* makeSubSheet();
    void connectSheetButtons(QDialog* sheet, QPushButton* ok, QPushButton* cancel);
    // Each control's change reaches handleItemAction, a typed field's controlTextDidChange.
    void watch(std::initializer_list<QObject*> controls);
    void beginSubSheet(QDialog* sheet);
    void redrawCopy();
    // The window goes before what its views show; nothing reaches us as it goes.
    void deleteWindow();
    QPushButton* okButton() const { return _okButton; }

    virtual void itemAction(QObject*) {}
    // The text the placeholder of a new item shows in, if the kind has one.
    virtual QTextEdit* textView() const { return nullptr; }
    // What the sub-sheet's fields put on the copy goes back to before.
    virtual void revertSubSheet(QDialog*, TRLabelItem& /*copy*/, const TRLabelItem& /*before*/) {}

private:
    void endSubSheet(QDialog* sheet, int code);
    // Item defaults the copy's setters write are put back on Cancel.
    void rememberItemDefaults();
    void restoreItemDefaults();

    QString _nibName;
    QPointer<QDialog> _window;
    TRLabelView* _customView = nullptr;
    QPushButton* _okButton = nullptr;
    std::shared_ptr<TRLabelItem> _labelItem;
    std::shared_ptr<TRLabelItem> _labelItemCopy;
    // The copy's values when a sub-sheet opened, put back by its Cancel.
    std::shared_ptr<TRLabelItem> _subSheetSnapshot;
    std::optional<QMap<QString, QVariant>> _storedDefaults;
    std::function<void(int)> _didEnd;
    bool _editsNewItem = false;
    bool _finished = false;
};
