/*
 * Runs one shared camera sheet for whichever window asks for it. A showing starts the camera,
 * lends the dialog to the window and keeps the caller's handler; frames then reach the delegate
 * call, which updates both the kept image and the preview. The buttons end the dialog, and its
 * finished signal leads to sheetDidEnd, which calls the handler and then stops the camera. The
 * dialog can be destroyed with the window it was lent to, so the code tests for it before using
 * its widgets, and the next showing builds it again.
 */
#include "TRCameraWindowController.h"

#include "LocalizedStrings.h"
#include "SharedInstance.h"
#include "ui_TRCameraWindow.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QDialog>
#include <QMessageBox>
#include <QPixmap>

namespace {

TRCameraWindowController::AlertPresenter& alertPresenter()
{
    // A function static is made on first use, so a presenter can be replaced before any alert was
    // shown.
    static TRCameraWindowController::AlertPresenter presenter = [](QWidget* parent, const QString& title,
                                                                   const QString& message) {
        auto* alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, parent);
        alert->setInformativeText(message);
        // open() returns at once and nobody keeps the pointer, so closing the box is what frees
        // it.
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    };
    return presenter;
}

} // namespace

TRCameraWindowController& TRCameraWindowController::sharedController()
{
    return fnd::SharedInstance<TRCameraWindowController>::get();
}

void TRCameraWindowController::setAlertPresenter(AlertPresenter presenter)
{
    alertPresenter() = std::move(presenter);
}

TRCameraWindowController::TRCameraWindowController()
{
    // The camera must exist before loadWindow(), because awakeFromNib() sets its delegate.
    _camera = std::make_unique<CSGCamera>();
    loadWindow();
}

TRCameraWindowController::~TRCameraWindowController()
{
    // The members go after this body, so the camera is stopped and detached while the sheet it
    // draws into still exists.
    _camera->stop();
    _camera->setDelegate(nullptr);
}

void TRCameraWindowController::loadWindow()
{
    _sheet.make(windowNibName());
    awakeFromNib();
}

void TRCameraWindowController::awakeFromNib()
{
    // This runs for each newly built sheet, and windowWasDestroyed() clears the delegate, so it
    // has to be set here again.
    _camera->setDelegate(this);
    // activated comes from the user's choice and not from setCurrentIndex(), so filling the pop-up
    // does not overwrite the remembered camera.
    connect(_sheet->_cameraMenu, &QComboBox::activated, this, [this] { handleControl(_sheet->_cameraMenu); });
    connect(_sheet->_okButton, &QPushButton::clicked, this, [this] { handleControl(_sheet->_okButton); });
    connect(_sheet->_cancelButton, &QPushButton::clicked, this, [this] { handleControl(_sheet->_cancelButton); });
    // Escape and the close box end the sheet as Cancel does.
    connect(_sheet.dialog(), &QDialog::finished, this, &TRCameraWindowController::sheetDidEnd);
    // The document window takes the sheet down with it when it goes.
    connect(_sheet.dialog(), &QObject::destroyed, this, &TRCameraWindowController::windowWasDestroyed);
}

void TRCameraWindowController::windowWasDestroyed()
{
    // No frame may reach the gone preview, and the caller went with its window.
    _camera->stop();
    _camera->setDelegate(nullptr);
    _didEnd = nullptr;
}

void TRCameraWindowController::runModalForWindow(QWidget* window, DidEndHandler didEnd)
{
    if (!_sheet.dialog())
        loadWindow();
    const auto remembered =
        CSGCameraDescription::fromDictionary(fnd::UserDefaults::standard().objectForKey(kLastCameraUsed).toMap());

    _cameraList = CSGCamera::cameraList();
    QComboBox* menu = _sheet->_cameraMenu;
    menu->clear();
    // Stays -1 when the remembered camera is not attached. Matching is by input name, and the last
    // of several equal names wins.
    int selected = -1;
    for (int i = 0; i < _cameraList.size(); ++i) {
        menu->addItem(_cameraList.at(i).inputName);
        if (remembered && _cameraList.at(i).inputName == remembered->inputName)
            selected = i;
    }
    if (selected >= 0) {
        menu->setCurrentIndex(selected);
        _camera->setCamera(remembered);
    } else if (menu->count() > 0) {
        menu->setCurrentIndex(0);
    }

    // The dialog is not open yet, so its layout is run by hand; otherwise the view could still
    // have a size from before the layout.
    _sheet.dialog()->layout()->activate();
    const QSize frame = _sheet->_view->size();
    // The camera gets 16 less than the view each way: a view of 336 by 256 asks for 320 by 240.
    const QSizeF size(frame.width() - 16, frame.height() - 16);

    // The controller outlives a showing, so the previous frame is dropped from both the preview
    // and image() before the camera starts.
    _sheet->_view->clear();
    _image = CSGImage();
    try {
        _camera->startWithSize(size);
    } catch (const CSGCameraException& error) {
        showCameraAlert(error);
        return;
    }
    // Stored after the start has succeeded, so a failed start leaves no handler behind.
    _didEnd = std::move(didEnd);
    // setParent() replaces the window flags, so the present ones are passed along with the sheet
    // flag.
    if (window)
        _sheet.dialog()->setParent(window, _sheet.dialog()->windowFlags() | Qt::Sheet);
    _sheet.dialog()->open();
}

void TRCameraWindowController::handleControl(QObject* sender)
{
    if (!_sheet)
        return;
    if (sender == _sheet->_cameraMenu) {
        // The index is -1 in an empty pop-up; the bounds test keeps it within the list that filled
        // the menu.
        const int index = _sheet->_cameraMenu->currentIndex();
        if (index < 0 || index >= _cameraList.size())
            return;
        const CSGCameraDescription& description = _cameraList.at(index);
        // Remembered before the camera is switched, so the choice is kept even when setCamera()
        // throws.
        fnd::UserDefaults::standard().setObject(kLastCameraUsed, description.toDictionary());
        try {
            _camera->setCamera(description);
        } catch (const CSGCameraException& error) {
            // The preview stays on its last frame; OK still hands that frame back.
            showCameraAlert(error);
        }
    } else if (sender == _sheet->_okButton) {
        _sheet.dialog()->done(1);
    } else if (sender == _sheet->_cancelButton) {
        _sheet.dialog()->done(0);
    }
}

void TRCameraWindowController::sheetDidEnd(int returnCode)
{
    // Moved to a local first, so the handler runs at most once for a showing and what it captured
    // is released on return.
    DidEndHandler didEnd = std::move(_didEnd);
    _didEnd = nullptr;
    if (didEnd)
        didEnd(returnCode != 0 ? 1 : 0);
    windowWillClose();
    // Qt deletes children with their parent, so the dialog is taken back from the window to
    // outlive it. The handler may already have destroyed both, hence the first test.
    if (_sheet.dialog() && _sheet.dialog()->parentWidget())
        _sheet.dialog()->setParent(nullptr, _sheet.dialog()->windowFlags());
}

void TRCameraWindowController::cameraDidReceiveFrame(CSGCamera&, const CSGImage& image)
{
    if (!_sheet)
        return;
    _image = image;
    _sheet->_view->setPixmap(QPixmap::fromImage(image.image()));
}

void TRCameraWindowController::windowWillClose()
{
    if (_camera->started())
        _camera->stop();
}

void TRCameraWindowController::showCameraAlert(const CSGCameraException& error)
{
    // The parent is the document window once runModalForWindow() has set it. A failed start is
    // reported before that step.
    alertPresenter()(_sheet.dialog() ? _sheet.dialog()->parentWidget() : nullptr,
                     fnd::localizedString("Localizable", "Could not connect to your video camera."),
                     error.reason());
}
