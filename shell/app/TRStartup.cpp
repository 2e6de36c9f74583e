#include "TRStartup.h"

#include "DirectoryListController.h"
#include "KVXTavrelPrinter.h"
#include "LocalizedStrings.h"
#include "TRApplicationController.h"
#include "TRBarcodeSymbol.h"
#include "TRDesignerSession.h"
#include "TRDocument.h"
#include "TRImageItemShellServices.h"
#include "TRImportInstall.h"
#include "TRModifierKeys.h"
#include "TRPrefsWindowController.h"
#include "TRPrintQueue.h"
#include "TRPrintingRoads.h"
#include "TRSaveWindowController.h"
#include "TRInstallSheets.h"
#include "TRTextEditor.h"
#include "TRWindowController.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

void TRSetApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrel Printer"));
    QCoreApplication::setApplicationName(QStringLiteral("TavrelDesigner"));
}

void TRInstallShellServices()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    // The one document window, made when the first document is shown.
    TRInstallDocumentWindow([](TRDocumentWindow& window) { TRInstallPrintingCommands(window); });
    TRInstallPrintQueues();
    TRInstallTextEditor();
    TRImageItemShellServices::install();
    // Barcodes on screen follow the selected printer's resolution.
    setSelectedPrinterResolutionProvider([] {
        TRApplicationController* controller = TRApplicationController::existingController();
        return controller ? controller->printerDPI(controller->selectedPrinterID()) : 0;
    });
    // The barcode font alert keeps its own default: it posts an error report.

    // The pieces of the shell, each through its own install function.
    TRInstallSheets([] {
        TRApplicationController* controller = TRApplicationController::existingController();
        return controller ? controller->standardLabels().value(QStringLiteral("Kovaro Instruments")).toList() : QVariantList();
    });
    TRInstallImporters();
    TRInstallRecordSheets();
    TRInstallFolderLists();
    TRInstallSaveSheet();
    TRInstallPreferences();
}

TRApplicationController* TRStartApplication(const QStringList& paths)
{
    TRSetApplicationIdentity();
    // A designer already runs in this session: it takes the files, this start ends.
    if (TRClaimDesignerSession(QDBusConnection::sessionBus(), paths) == TRDesignerStart::HandedOver)
        return nullptr;
    fnd::loadStringsTables();
    TRApplicationController::initializeClass();
    if (TRTraceKeysHeld(GetCurrentKeyModifiers()))
        KVXTRV_SetTraceLevel(1);
    TRInstallShellServices();
    // Quitting goes through the controller, which asks about an edited label first.
    QApplication::setQuitOnLastWindowClosed(false);

    TRApplicationController* controller = &TRApplicationController::sharedController();
    controller->openLaunchDocument(paths);
    QTimer::singleShot(0, controller, &TRApplicationController::applicationDidFinishLaunching);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, controller, &TRApplicationController::applicationWillTerminate);
    return controller;
}
