/*
 * Asks for a file name on a window-modal sheet and turns it, with the file type and a folder
 * setting, into the path to write. Once type and name are set, beginSheet() hangs the dialog on
 * the document's window, and didEnd gets 0 for cancel or the OK button's tag. fileName() builds
 * the path from the state kept here, and closeSheet() takes the dialog back from that window. Type
 * and name live in the controller, not in the widgets, so a dialog destroyed with its window can
 * be built again.
 */
#include "TRSaveWindowController.h"

#include "LocalizedStrings.h"
#include "SharedInstance.h"
#include "TRAlert.h"
#include "TRFiles.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "ui_SaveWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace {

// The application's declared document types: name and extensions, first extension first.
struct DeclaredType {
    const char* name;
    const char* extension;
};
// fileExtension() compares these names exactly, case included, with the string given to
// setFileType().
constexpr DeclaredType kDeclaredTypes[] = {{"Label", "trvLabel"}, {"Template", "trvTemplate"}};

TRSaveWindowController::WindowProvider& windowProvider()
{
    // Built on the first call, so it does not depend on the initialization order of other statics.
    // It starts empty, which makes beginSheet() fall back to defaultWindowFor().
    static TRSaveWindowController::WindowProvider provider;
    return provider;
}

// The document's own window when its window controller is one.
QWidget* defaultWindowFor(TRDocument& document)
{
    for (const auto& controller : document.windowControllers())
        if (auto* window = dynamic_cast<QWidget*>(controller.get()))
            return window;
    // May be null; beginSheet() then leaves the dialog's parent as it is.
    return QApplication::activeWindow();
}

} // namespace

TRSaveWindowController& TRSaveWindowController::sharedController()
{
    return fnd::SharedInstance<TRSaveWindowController>::get();
}

void TRSaveWindowController::setWindowProvider(WindowProvider provider)
{
    windowProvider() = std::move(provider);
}

TRSaveWindowController::TRSaveWindowController()
{
    loadWindow();
}

// _sheet is destroyed after this body has run, and its dialog's destroyed signal would otherwise
// still reach the handler that calls didEnd(0).
TRSaveWindowController::~TRSaveWindowController()
{
    // The application ending is no Cancel for the caller.
    if (_sheet.dialog())
        disconnect(_sheet.dialog(), nullptr, this, nullptr);
}

void TRSaveWindowController::loadWindow()
{
    // Must come first: setFileType() and updateOKButton() go through ui(), which would call
    // loadWindow() again while there is no dialog.
    _sheet.make();
    // textEdited fires for the user's edits only, textChanged for setText() as well, so a name set
    // from code also reaches _name and the OK button.
    connect(_sheet->_filename, &QLineEdit::textEdited, this, &TRSaveWindowController::controlTextDidChange);
    connect(_sheet->_filename, &QLineEdit::textChanged, this, [this](const QString& name) {
        _name = name;
        updateOKButton();
    });
    connect(_sheet->_okButton, &QPushButton::clicked, this, [this] { dialogFinished(_sheet->_okButton); });
    connect(_sheet->_cancelButton, &QPushButton::clicked, this, [this] { dialogFinished(_sheet->_cancelButton); });
    // Escape and the close box end the sheet as Cancel does; so does the
    // document window going away with the sheet on it.
    connect(_sheet.dialog(), &QDialog::finished, this, [this](int returnCode) {
        // Emptied before the call, so the destroyed handler cannot answer a second time and the
        // callback may itself begin a new sheet.
        if (auto didEnd = std::exchange(_didEnd, nullptr))
            didEnd(returnCode);
    });
    connect(_sheet.dialog(), &QObject::destroyed, this, [this] {
        if (auto didEnd = std::exchange(_didEnd, nullptr))
            didEnd(0);
    });
    setFileType(_fileType);
    _sheet->_filename->setText(_name);
    // Setting an empty name on the new, empty field emits no textChanged, so the button's state is
    // set here explicitly.
    updateOKButton();
}

Ui::SaveWindow& TRSaveWindowController::ui()
{
    if (!_sheet.dialog())
        loadWindow();
    return *_sheet.form();
}

void TRSaveWindowController::setFileType(const QString& type)
{
    _fileType = type;
    ui()._prompt->setText(type == QLatin1String("Label")
                              ? fnd::localizedString("Localizable", "Save this label as:")
                              : fnd::localizedString("Localizable", "Save this label as a template named:"));
}

void TRSaveWindowController::setFileName(const QString& path)
{
    _name = TRDeletingPathExtension(TRLastPathComponent(path));
    ui()._filename->setText(_name);
}

QString TRSaveWindowController::fileExtension() const
{
    for (const DeclaredType& type : kDeclaredTypes)
        if (_fileType == QLatin1String(type.name))
            return QString::fromLatin1(type.extension);
    // For an undeclared type fileName() ends in a bare dot.
    return QString();
}

QString TRSaveWindowController::fileName() const
{
    const QString& key = _fileType == QLatin1String("Label") ? kLabelDocumentFolder : kLabelTemplateFolder;
    QString folder = TRExpandTildeInPath(fnd::UserDefaults::standard().stringForKey(key));
    // A folder setting that is no absolute path names no place to write to;
    // the document then reports the failed write.
    if (!folder.startsWith(QLatin1Char('/')))
        return QString();
    // Links are resolved only where the folder exists: elsewhere the write
    // goes to the folder as set, and fails there.
    const QFileInfo info(folder);
    folder = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(folder);
    // The root folder would give a double slash: with "/" cleared, name "Box" and type "Label"
    // give "/Box.trvLabel".
    if (folder == QLatin1String("/"))
        folder.clear();
    return folder + QLatin1Char('/') + _name + QLatin1Char('.') + fileExtension();
}

void TRSaveWindowController::beginSheet(TRDocument& document, std::function<void(int)> didEnd)
{
    ui();
    _didEnd = std::move(didEnd);
    // The flags are passed along because setParent() with a parent alone would clear the window
    // type and embed the dialog in the window as a plain child.
    if (QWidget* parent = windowProvider() ? windowProvider()(document) : defaultWindowFor(document))
        _sheet.dialog()->setParent(parent, _sheet.dialog()->windowFlags() | Qt::Sheet);
    _sheet->_filename->selectAll();
    _sheet->_filename->setFocus();
    _sheet.dialog()->open();
}

void TRSaveWindowController::closeSheet()
{
    // Asks the sheet directly, since ui() would build a new dialog just to hide it.
    if (!_sheet.dialog())
        return;
    _sheet.dialog()->hide();
    // A child is deleted with its parent, so letting go here keeps the dialog alive for the next
    // document after this window closes.
    if (_sheet.dialog()->parentWidget())
        _sheet.dialog()->setParent(nullptr, _sheet.dialog()->windowFlags());
}

void TRSaveWindowController::controlTextDidChange()
{
    if (_cleaning)
        return;
    QLineEdit* field = ui()._filename;
    QString text = field->text();
    if (!text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('/')))
        return;
    text.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    _cleaning = true;
    // setText() moves the cursor to the end. Each character is replaced by exactly one, so the old
    // position still fits: "a/b" with the cursor at 2 becomes "a-b" with the cursor at 2.
    const int cursor = field->cursorPosition();
    field->setText(text);
    field->setCursorPosition(cursor);
    _cleaning = false;
}

void TRSaveWindowController::updateOKButton()
{
    // An empty name would save a hidden file of the bare extension.
    ui()._okButton->setEnabled(!_name.isEmpty());
}

void TRSaveWindowController::dialogFinished(QObject* sender)
{
    // A null sender or a button without the property gives 0, which counts as Cancel.
    const int tag = sender ? sender->property("tag").toInt() : 0;
    if (!_sheet.dialog())
        return;
    if (tag == 0) {
        _sheet.dialog()->done(0);
        return;
    }
    if (_name.isEmpty())
        return;
    const QString path = fileName();
    const QFileInfo existing(path);
    // exists() follows links and is false for a dangling one, so isSymLink() makes that case ask
    // too. An empty path skips the question and ends the sheet with OK's tag.
    if (path.isEmpty() || !(existing.exists() || existing.isSymLink())) {
        _sheet.dialog()->done(tag);
        return;
    }
    QString question =
        _fileType == QLatin1String("Label")
            ? fnd::localizedString("Localizable", "A label with the name \"%@\" already exists.  Do you want to replace it?")
            : fnd::localizedString("Localizable", "A template with the name \"%@\" already exists.  Do you want to replace it?");
    question.replace(QStringLiteral("%@"), _name);
    // Cancel at the left, Replace (the default) at the right: the button's
    // index is the answer.
    TRAlert alert{question, QString(),
                  {fnd::localizedString("Localizable", "Cancel"), fnd::localizedString("Localizable", "Replace")}, 1, 0};
    // The answer comes later, and the dialog may have gone with its window by then; the guarded
    // pointer is null in that case and the answer is dropped.
    QPointer<QDialog> window = _sheet.dialog();
    TRAlertPresenter::shared().present(_sheet.dialog(), true, alert, [this, window, tag](int button) {
        if (window)
            replaceSheetDidDismiss(button == 1 ? 1 : 0, tag);
    });
}

void TRSaveWindowController::replaceSheetDidDismiss(int returnCode, int okTag)
{
    // Any other answer leaves the sheet open with the name as typed, so the user can choose
    // another.
    if (returnCode == 1 && _sheet.dialog())
        _sheet.dialog()->done(okTag);
}

void TRInstallSaveSheet()
{
    TRDocument::setSaveSheet(&TRSaveWindowController::sharedController());
}
