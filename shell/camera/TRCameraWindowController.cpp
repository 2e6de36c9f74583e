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
    static TRCameraWindowController::AlertPresenter presenter = [](QWidget* parent, const QString& title,
                                                                   const QString& message) {
        auto* alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, parent);
        alert->setInformativeText(message);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    };
    return presenter;
}

TRCameraWindowController* gShared = nullptr;

} // namespace

TRCameraWindowController& TRCameraWindowController::sharedController()
{
    if (!gShared) {
        gShared = new TRCameraWindowController;
        fnd::deleteWithApplication<gShared>();
    }
    return *gShared;
}

void TRCameraWindowController::setAlertPresenter(AlertPresenter presenter)
{
    alertPresenter() = std::move(presenter);
}

TRCameraWindowController::TRCameraWindowController()
{
    _camera = std::make_unique<CSGCamera>();
    loadWindow();
}

TRCameraWindowController::~TRCameraWindowController()
{
    _camera->stop();
    _camera->setDelegate(nullptr);
    delete _window.data();
}

void TRCameraWindowController::loadWindow()
{
    _window = new QDialog;
    _ui = std::make_unique<Ui::TRCameraWindow>();
    _ui->setupUi(_window);
    _window->setObjectName(windowNibName());
    awakeFromNib();
}

void TRCameraWindowController::awakeFromNib()
{
    _camera->setDelegate(this);
    connect(_ui->_cameraMenu, &QComboBox::activated, this, [this] { handleControl(_ui->_cameraMenu); });
    connect(_ui->_okButton, &QPushButton::clicked, this, [this] { handleControl(_ui->_okButton); });
    connect(_ui->_cancelButton, &QPushButton::clicked, this, [this] { handleControl(_ui->_cancelButton); });
    // Escape and the close box end the sheet as Cancel does.
    connect(_window.data(), &QDialog::finished, this, &TRCameraWindowController::sheetDidEnd);
    // The document window takes the sheet down with it when it goes.
    connect(_window.data(), &QObject::destroyed, this, &TRCameraWindowController::windowWasDestroyed);
}

void TRCameraWindowController::windowWasDestroyed()
{
    // No frame may reach the gone preview, and the caller went with its window.
    _camera->stop();
    _camera->setDelegate(nullptr);
    _didEnd = nullptr;
    _ui.reset();
}

void TRCameraWindowController::runModalForWindow(QWidget* window, DidEndHandler didEnd)
{
    if (!_window)
        loadWindow();
    const auto remembered =
        CSGCameraDescription::fromDictionary(fnd::UserDefaults::standard().objectForKey(kLastCameraUsed).toMap());

    _cameraList = CSGCamera::cameraList();
    QComboBox* menu = _ui->_cameraMenu;
    menu->clear();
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

    _window->layout()->activate();
    const QSize frame = _ui->_view->size();
    const QSizeF size(frame.width() - 16, frame.height() - 16);

    _ui->_view->clear();
    _image = CSGImage();
    try {
        _camera->startWithSize(size);
    } catch (const CSGCameraException& error) {
        showCameraAlert(error);
        return;
    }
    _didEnd = std::move(didEnd);
    if (window)
        _window->setParent(window, _window->windowFlags() | Qt::Sheet);
    _window->open();
}

void TRCameraWindowController::handleControl(QObject* sender)
{
    if (!_ui)
        return;
    if (sender == _ui->_cameraMenu) {
        const int index = _ui->_cameraMenu->currentIndex();
        if (index < 0 || index >= _cameraList.size())
            return;
        const CSGCameraDescription& description = _cameraList.at(index);
        fnd::UserDefaults::standard().setObject(kLastCameraUsed, description.toDictionary());
        try {
            _camera->setCamera(description);
        } catch (const CSGCameraException& error) {
            // The preview stays on its last frame; OK still hands that frame back.
            showCameraAlert(error);
        }
    } else if (sender == _ui->_okButton) {
        _window->done(1);
    } else if (sender == _ui->_cancelButton) {
        _window->done(0);
    }
}

void TRCameraWindowController::sheetDidEnd(int returnCode)
{
    DidEndHandler didEnd = std::move(_didEnd);
    _didEnd = nullptr;
    if (didEnd)
        didEnd(returnCode != 0 ? 1 : 0);
    windowWillClose();
    if (_window && _window->parentWidget())
        _window->setParent(nullptr, _window->windowFlags());
}

void TRCameraWindowController::cameraDidReceiveFrame(CSGCamera&, const CSGImage& image)
{
    if (!_ui)
        return;
    _image = image;
    _ui->_view->setPixmap(QPixmap::fromImage(image.image()));
}

void TRCameraWindowController::windowWillClose()
{
    if (_camera->started())
        _camera->stop();
}

void TRCameraWindowController::showCameraAlert(const CSGCameraException& error)
{
    alertPresenter()(_window ? _window->parentWidget() : nullptr,
                     fnd::localizedString("Localizable", "Could not connect to your video camera."),
                     error.reason());
}
