// The serial numbers of the text and barcode inspectors: the box that turns
// numbering on, the button that opens its sub-sheet, and the sub-sheet's
// token, start, step and padding.
#pragma once

#include <QPointer>

#include <memory>

class QCheckBox;
class QDialog;
class QObject;
class QPushButton;
class TREditItemWindowController;
class TRTextItem;
namespace Ui {
class TRSerializationWindow;
}

class TREditItemSerialization {
public:
    TREditItemSerialization(TREditItemWindowController& owner, QCheckBox* serialization, QPushButton* setup);
    ~TREditItemSerialization();

    QDialog* window() const { return _window; }
    void getSettings(const TRTextItem& text);
    void applySettings(TRTextItem& text);
    // The setup button follows the box, the digit count the padding box.
    void updateEnabled();
    // The sub-sheet's OK takes whole numbers only.
    void fieldChanged(QObject* field);
    static void revert(TRTextItem& copy, const TRTextItem& before);

private:
    std::unique_ptr<Ui::TRSerializationWindow> _ui;
    QCheckBox* _serialization;
    QPushButton* _setup;
    QPointer<QDialog> _window;
};
