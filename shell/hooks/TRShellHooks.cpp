/*
 * Holds the registry through which the document window and its surroundings find each other
 * without including one another's classes. Shared objects are stored as plain pointers and handed
 * out as they are; factories are stored as functions and called for each new object. Everything
 * starts empty, so callers must be ready for null until the matching setter has run.
 */
#include "TRShellHooks.h"

#include <map>

namespace {
// These pointers own nothing. Replacing one deletes nothing, so whoever installs an object must
// keep it alive or set null before it goes.
TRDocumentController* gDocumentController = nullptr;
TRDocumentWindow* gDocumentWindow = nullptr;
TRLabelSetupSheet* gLabelSetupSheet = nullptr;
std::map<int, TRImporter*> gImporters;
TRRecordEntrySheet* gRecordEntrySheet = nullptr;
TRRecordDrawer::Factory gDrawerFactory;
TRFolderList::Factory gFolderListFactory;
TRPreferencesSheet* gPreferencesSheet = nullptr;
TRPrinterList* gPrinterList = nullptr;
TRPrintQueueFactory gPrintQueueFactory;
} // namespace

TRDocumentController* TRDocumentController::shared() { return gDocumentController; }
void TRDocumentController::setShared(TRDocumentController* controller) { gDocumentController = controller; }

TRDocumentWindow* TRDocumentWindow::shared() { return gDocumentWindow; }
void TRDocumentWindow::setShared(TRDocumentWindow* window) { gDocumentWindow = window; }

TRLabelSetupSheet* TRLabelSetupSheet::shared() { return gLabelSetupSheet; }
void TRLabelSetupSheet::setShared(TRLabelSetupSheet* sheet) { gLabelSetupSheet = sheet; }

TRImporter* TRImporter::shared(int tag)
{
    // find() is used because operator[] would add a null entry for an unknown tag.
    auto found = gImporters.find(tag);
    return found == gImporters.end() ? nullptr : found->second;
}

void TRImporter::setShared(int tag, TRImporter* importer)
{
    // Null removes the tag, so the map holds no null importers.
    if (importer)
        gImporters[tag] = importer;
    else
        gImporters.erase(tag);
}

TRRecordEntrySheet* TRRecordEntrySheet::shared() { return gRecordEntrySheet; }
void TRRecordEntrySheet::setShared(TRRecordEntrySheet* sheet) { gRecordEntrySheet = sheet; }

void TRRecordDrawer::setFactory(Factory factory) { gDrawerFactory = std::move(factory); }
std::unique_ptr<TRRecordDrawer> TRRecordDrawer::make(QMainWindow* window, std::function<void()> fill)
{
    // Calling an empty std::function throws, so a missing factory is turned into null here. The
    // caller owns the drawer it gets.
    return gDrawerFactory ? gDrawerFactory(window, std::move(fill)) : nullptr;
}

void TRFolderList::setFactory(Factory factory) { gFolderListFactory = std::move(factory); }
std::unique_ptr<TRFolderList> TRFolderList::make(QWidget* parent)
{
    return gFolderListFactory ? gFolderListFactory(parent) : nullptr;
}

TRPreferencesSheet* TRPreferencesSheet::shared() { return gPreferencesSheet; }
void TRPreferencesSheet::setShared(TRPreferencesSheet* sheet) { gPreferencesSheet = sheet; }

TRPrinterList* TRPrinterList::shared() { return gPrinterList; }
void TRPrinterList::setShared(TRPrinterList* list) { gPrinterList = list; }

void setPrintQueueFactory(TRPrintQueueFactory factory) { gPrintQueueFactory = std::move(factory); }
std::shared_ptr<TRPrintQueueInterface> makePrintQueue(const QString& printerID)
{
    // Nothing is cached here: each call asks the factory, and keeping one queue per printer is up
    // to the caller.
    return gPrintQueueFactory ? gPrintQueueFactory(printerID) : nullptr;
}
