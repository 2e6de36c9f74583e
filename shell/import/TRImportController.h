#pragma once
// The common base of the importers: the contract between an importer and the
// document window that starts it. An importer either answers showSheet() true
// and lets the window open window() as a sheet (its result comes from the
// dialog's finished()), or answers false and runs its own panels from
// runModalForWindow(). Either way the import ends in exactly one did-end;
// a non-zero return code makes the window add importedRecords().

#include "TRShellHooks.h"

#include <QObject>

class TRImportController : public QObject, public TRImporter {
    Q_OBJECT
public:
    using DidEnd = std::function<void(QDialog* sheet, int returnCode)>;

    bool showSheet() override { return true; }
    QDialog* window() override { return nullptr; }
    // Nothing to import: the did-end comes at once, with no sheet and 0.
    void runModalForWindow(QWidget* window, DidEnd didEnd) override;
    // Action of the sheet's OK (tag 1) and Cancel (tag 0): ends the sheet with the tag.
    virtual void dialogFinished(int tag);
    QList<QVariantMap> importedRecords() override { return {}; }

protected:
    // Opens dialog as a window-modal sheet on window (application-modal without one).
    static void beginSheet(QDialog* dialog, QWidget* window);
    // Gives a sheet back to no parent once it has ended, so it outlives the window.
    static void endSheet(QDialog* dialog);
};
