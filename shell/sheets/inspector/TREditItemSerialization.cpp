/*
 * Carries a text item's numbering settings to and from a check box and button in the owner's
 * window and the fields of a sub-sheet. The owner makes and opens the sub-sheet and watches its
 * controls, then passes reads, applies and edits on to this object. An edit only decides whether
 * the sub-sheet's OK is enabled; the apply checks each number again for itself.
 */
#include "TREditItemSerialization.h"

#include "TREditItemWindowController.h"
#include "TRSheetControls.h"
#include "TRTextItem.h"
#include "ui_TRSerializationWindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

// The click handler keeps both the owner and this object by reference. Qt drops the connection
// when the owner goes, so this object must last as long as the owner's button can be clicked.
TREditItemSerialization::TREditItemSerialization(TREditItemWindowController& owner, QCheckBox* serialization,
                                                 QPushButton* setup)
    : _ui(std::make_unique<Ui::TRSerializationWindow>())
    , _serialization(serialization)
    , _setup(setup)
    , _window(owner.makeSubSheet())
{
    _ui->setupUi(_window);
    owner.connectSheetButtons(_window, _ui->serialOKButton, _ui->serialCancelButton);
    owner.watch({_serialization, _ui->_serializationZeroPadding, _ui->_serializationString, _ui->_serializationStart,
                 _ui->_serializationIncrement, _ui->_serializationNumDigits});
    QObject::connect(_setup, &QPushButton::clicked, &owner, [&owner, this] { owner.beginSubSheet(_window); });
}

TREditItemSerialization::~TREditItemSerialization() = default;

void TREditItemSerialization::getSettings(const TRTextItem& text)
{
    _serialization->setChecked(text.isSerialized());
    // An item without a token leaves the field's present text, so there is still something to
    // offer when numbering is turned on.
    if (!text.serializationToken().isEmpty())
        _ui->_serializationString->setText(text.serializationToken());
    _ui->_serializationStart->setText(QString::number(text.serializationStart()));
    _ui->_serializationIncrement->setText(QString::number(text.serializationIncrement()));
    _ui->_serializationZeroPadding->setChecked(text.serializationZeroPads());
    _ui->_serializationNumDigits->setText(QString::number(text.serializationDigitCount()));
    // An earlier bad entry may have disabled OK; freshly loaded values enable it again.
    _ui->serialOKButton->setEnabled(true);
}

void TREditItemSerialization::applySettings(TRTextItem& text)
{
    text.setIsSerialized(_serialization->isChecked());
    if (!text.isSerialized())
        return; // numbering off keeps its settings for later
    int number = 0;
    text.setSerializationToken(_ui->_serializationString->text());
    // A field that holds no whole number leaves its value as it was.
    if (wholeNumberFromText(_ui->_serializationStart->text(), &number))
        text.setSerializationStart(number);
    if (wholeNumberFromText(_ui->_serializationIncrement->text(), &number))
        text.setSerializationIncrement(number);
    text.setSerializationZeroPads(_ui->_serializationZeroPadding->isChecked());
    // Both ends count: 0 and 1000 are stored, 1001 leaves the old count.
    if (wholeNumberFromText(_ui->_serializationNumDigits->text(), &number) && number >= 0 && number <= 1000)
        text.setSerializationDigitCount(number);
}

void TREditItemSerialization::updateEnabled()
{
    _setup->setEnabled(_serialization->isChecked());
    _ui->_serializationNumDigits->setEnabled(_ui->_serializationZeroPadding->isChecked());
}

void TREditItemSerialization::fieldChanged(QObject* field)
{
    // The token may be any text, so editing it has no say over OK.
    if (field != _ui->_serializationStart && field != _ui->_serializationIncrement && field != _ui->_serializationNumDigits)
        return;
    int start = 0, increment = 0, digits = 0;
    // All three numbers are checked whichever one was edited, so mending one field cannot enable
    // OK while another is still wrong. With a good start and step, 1000 digits pass and 1001 do
    // not.
    const bool valid = wholeNumberFromText(_ui->_serializationStart->text(), &start)
                       && wholeNumberFromText(_ui->_serializationIncrement->text(), &increment)
                       && wholeNumberFromText(_ui->_serializationNumDigits->text(), &digits) && digits >= 0
                       && digits <= 1000;
    _ui->serialOKButton->setEnabled(valid);
}

// Restores all six values directly. Going through applySettings would not do, since it stops early
// when numbering is off.
void TREditItemSerialization::revert(TRTextItem& copy, const TRTextItem& before)
{
    copy.setIsSerialized(before.isSerialized());
    copy.setSerializationToken(before.serializationToken());
    copy.setSerializationStart(before.serializationStart());
    copy.setSerializationIncrement(before.serializationIncrement());
    copy.setSerializationZeroPads(before.serializationZeroPads());
    copy.setSerializationDigitCount(before.serializationDigitCount());
}
