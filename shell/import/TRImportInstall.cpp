#include "TRImportInstall.h"

#include "TRAddressBookImportController.h"
#include "TRFileImportController.h"

void TRInstallImporters()
{
    TRImporter::setShared(1, &TRFileImportController::sharedController());
    TRImporter::setShared(2, &TRAddressBookImportController::sharedController());
}
