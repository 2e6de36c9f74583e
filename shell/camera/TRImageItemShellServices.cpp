/*
 * Answers the image items' requests with the desktop's file dialog, camera sheet and clipboard.
 * Requests that open something first turn the view into a parent window. The file dialog gives its
 * answer directly, while the camera sheet returns at once and answers later through didEnd.
 */
#include "TRImageItemShellServices.h"

#include "CSGCamera.h"
#include "LocalizedStrings.h"
#include "TRCameraWindowController.h"
#include "TRView.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QWidget>

namespace {

// The window a view sits in; the active window for views that are no widgets.
QWidget* windowOfView(TRView& view)
{
    // TRView need not be a widget, so the cast finds out at run time.
    if (auto* widget = dynamic_cast<QWidget*>(&view))
        return widget->window();
    return QApplication::activeWindow();
}

std::optional<QString> runFileDialog(QWidget* parent, const QStringList& fileTypes)
{
    QStringList patterns;
    for (const QString& type : fileTypes)
        patterns << QStringLiteral("*.") + type;
    // Types png and jpg give "Pictures (*.png *.jpg)" in English, the form Qt reads patterns from.
    const QString filter = fnd::localizedString("Localizable", "Pictures") + QStringLiteral(" (")
                           + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

// An empty function selects the real file dialog.
TRImageItemShellServices::TRImageItemShellServices(OpenPanel openPanel)
    : _openPanel(openPanel ? std::move(openPanel) : OpenPanel(&runFileDialog))
{
}

void TRImageItemShellServices::install()
{
    // Static, because the registered pointer must stay valid after install() returns.
    static TRImageItemShellServices services;
    TRImageItemServices::setShared(&services);
}

bool TRImageItemShellServices::hasCamera()
{
    return CSGCamera::hasCamera();
}

std::optional<QString> TRImageItemShellServices::runOpenPanel(TRView& view, const QStringList& fileTypes)
{
    return _openPanel(windowOfView(view), fileTypes);
}

void TRImageItemShellServices::runCameraSheet(TRView& view, std::function<void(int, const QImage&)> didEnd)
{
    TRCameraWindowController& controller = TRCameraWindowController::sharedController();
    // The image is read when the sheet ends, so didEnd gets the last frame and not the one present
    // now.
    controller.runModalForWindow(windowOfView(view), [&controller, didEnd = std::move(didEnd)](int returnCode) {
        didEnd(returnCode, controller.image().image());
    });
}

QImage TRImageItemShellServices::pasteboardImage()
{
    return QGuiApplication::clipboard()->image();
}
