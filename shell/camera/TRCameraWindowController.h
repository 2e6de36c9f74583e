#pragma once
// The camera sheet: a live grey preview, a pop-up of the attached cameras (one
// entry per device input) and OK / Cancel. OK hands the caller the last frame.
// The camera chosen in the pop-up is remembered under "lastCameraUsed".

#include "CSGCamera.h"
#include "SharedInstance.h"
#include "TRSheet.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;
namespace Ui {
class TRCameraWindow;
}

class TRCameraWindowController : public QObject, public CSGCameraDelegate {
    Q_OBJECT
public:
    // Return code 1 for OK, 0 for Cancel.
    using DidEndHandler = std::function<void(int returnCode)>;
    // Shows an alert with one "OK" button; replaced by tests so that nothing blocks.
    using AlertPresenter = std::function<void(QWidget* parent, const QString& title, const QString& message)>;

    static TRCameraWindowController& sharedController();
    static QString windowNibName() { return QStringLiteral("TRCameraWindow"); }
    static void setAlertPresenter(AlertPresenter presenter);

    ~TRCameraWindowController() override;

    // Fills the pop-up, starts the camera and opens the sheet on the window.
    // When the camera cannot start, an alert says why and didEnd is never called.
    void runModalForWindow(QWidget* window, DidEndHandler didEnd);

    // Action of the pop-up, OK and Cancel.
    void handleControl(QObject* sender);

    void cameraDidReceiveFrame(CSGCamera& camera, const CSGImage& image) override;
    void windowWillClose();

    // The last frame received in this showing; null before the first one.
    const CSGImage& image() const { return _image; }

    QDialog* window() const { return _sheet.dialog(); }
    CSGCamera& camera() { return *_camera; }
    const QList<CSGCameraDescription>& cameraList() const { return _cameraList; }

private:
    friend class fnd::SharedInstance<TRCameraWindowController>;
    TRCameraWindowController();
    void loadWindow();
    void awakeFromNib();
    void sheetDidEnd(int returnCode);
    void windowWasDestroyed();
    void showCameraAlert(const CSGCameraException& error);

    QList<CSGCameraDescription> _cameraList;
    std::unique_ptr<CSGCamera> _camera;
    CSGImage _image;
    DidEndHandler _didEnd;
    // Lent to the document window while the sheet shows; rebuilt if that window took it down.
    // Last: the sheet goes first, while what its widgets call is still here.
    TRSheet<Ui::TRCameraWindow> _sheet;
};
