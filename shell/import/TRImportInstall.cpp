/*
 * Registers the shared importers under their tags, and the record entry sheet and drawer factory,
 * for the document window to find.
 */
#include "TRImportInstall.h"

#include "TRAddressBookImportController.h"
#include "TRDataEntryWindowController.h"
#include "TRDocumentDrawer.h"
#include "TREntourageImportController.h"
#include "TRFileImportController.h"

#include <QMainWindow>

void TRInstallImporters()
{
    TRImporter::setShared(1, &TRFileImportController::sharedController());
    TRImporter::setShared(2, &TRAddressBookImportController::sharedController());
    TRImporter::setShared(3, &TREntourageImporter());
}

void TRInstallRecordSheets()
{
    TRRecordEntrySheet::setShared(&TRDataEntryWindowController::sharedController());
    // The entry sheet is one shared object, but a drawer is made per call and owned by whoever
    // asked for it.
    TRRecordDrawer::setFactory([](QMainWindow* window, std::function<void()> fill) {
        return std::make_unique<TRDocumentDrawer>(window, std::move(fill));
    });
}
