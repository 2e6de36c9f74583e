// The canvas's item inspector hook: one inspector controller per edit, shown
// as a sheet on the canvas's window and gone when the sheet ended.
#pragma once

#include "TRDocumentView.h"
#include "TREditLabelWindowController.h"

class TRShellItemInspector : public TRItemInspector {
public:
    void beginSheet(QWidget* window, const std::shared_ptr<TRLabelItem>& item, bool isNewItem,
                    std::function<void(int returnCode)> didEnd) override;
};

// Installs the label setup sheet and the item inspector as the shell's hooks;
// standardLabels gives the setup sheet's stock list (the "Kovaro Instruments"
// array of the application's standard labels). The setup sheet is made, and
// reads the list, when it is first used.
void TRInstallSheets(TREditLabelWindowController::StandardLabelsProvider standardLabels = {});
