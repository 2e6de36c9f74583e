/*
 * Gives importers a default did-end and shared sheet handling, in which beginSheet attaches and
 * opens a dialog without waiting for it and endSheet detaches it again.
 */
#include "TRImportController.h"

#include <QDialog>

void TRImportController::runModalForWindow(QWidget*, DidEnd didEnd)
{
    if (didEnd)
        didEnd(nullptr, 0);
}

void TRImportController::dialogFinished(int tag)
{
    if (QDialog* sheet = window())
        sheet->done(tag);
}

void TRImportController::beginSheet(QDialog* dialog, QWidget* window)
{
    // setParent hides a dialog, so it must come before open().
    if (window)
        dialog->setParent(window, dialog->windowFlags() | Qt::Sheet);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
}

void TRImportController::endSheet(QDialog* dialog)
{
    if (dialog && dialog->parentWidget())
        dialog->setParent(nullptr, dialog->windowFlags());
}
