// The canvas's item inspector hook: one inspector controller per edit, shown
// as a sheet on the canvas's window and gone when the sheet ended.
#pragma once

#include "TRDocumentView.h"

class TRShellItemInspector : public TRItemInspector {
public:
    void beginSheet(QWidget* window, const std::shared_ptr<TRLabelItem>& item, bool isNewItem,
                    std::function<void(int returnCode)> didEnd) override;
};

// Installs the label setup sheet and the item inspector as the shell's hooks.
void TRInstallSheets();
