#include "TRInstallSheets.h"

#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "TREditItemWindowController.h"
#include "TREditLabelWindowController.h"
#include "TRDocument.h"
#include "TRLabelItem.h"
#include "TRNotifications.h"

#include <QDialog>
#include <QPointer>

void TRShellItemInspector::beginSheet(QWidget* window, const std::shared_ptr<TRLabelItem>& item, bool isNewItem,
                                      std::function<void(int)> didEnd)
{
    TREditItemWindowController* controller =
        item ? TREditItemWindowController::controllerForClass(item->className()).release() : nullptr;
    if (!controller || !controller->setLabelItemBeingEdited(item)) {
        delete controller;
        fnd::NotificationCenter::defaultCenter().post(
            TRErrorNotification, fnd::localizedString("Localizable", "The item cannot be edited."),
            {{QStringLiteral("Details"),
              fnd::localizedString("Localizable", "Its settings could not be copied for the inspector.")}});
        if (didEnd)
            didEnd(0);
        return;
    }
    controller->setEditsNewItem(isNewItem);
    QPointer<TREditItemWindowController> keep(controller);
    // The canvas hears the end in the same pass as OK's changes, so it can
    // name them as one step; the controller goes once that pass is over.
    controller->setDidEnd([keep, didEnd = std::move(didEnd)](int returnCode) {
        if (didEnd)
            didEnd(returnCode);
        if (keep)
            keep->deleteLater();
    });
    QDialog* sheet = controller->window();
    if (window)
        sheet->setParent(window, sheet->windowFlags() | Qt::Sheet);
    // The canvas's window may go while the sheet shows; the controller goes with it.
    QObject::connect(sheet, &QObject::destroyed, controller, [keep] {
        if (keep)
            keep->deleteLater();
    });
    sheet->open();
}

namespace {

// The setup sheet is made on its first use, once the application controller
// that gives its stock list is there.
class TRLabelSetupSheetOnFirstUse : public TRLabelSetupSheet {
public:
    void setLabelSize(fnd::Size inches) override { sheet().setLabelSize(inches); }
    fnd::Size labelSize() const override { return sheet().labelSize(); }
    void setLabelMargins(fnd::Size inches) override { sheet().setLabelMargins(inches); }
    fnd::Size labelMargins() const override { return sheet().labelMargins(); }
    void setLabelOptions(int options) override { sheet().setLabelOptions(options); }
    int labelOptions() const override { return sheet().labelOptions(); }
    void beginSheet(QWidget* window, std::function<void(int)> didEnd) override { sheet().beginSheet(window, std::move(didEnd)); }
    void closeSheet() override { sheet().closeSheet(); }

private:
    static TREditLabelWindowController& sheet() { return TREditLabelWindowController::sharedController(); }
};

} // namespace

void TRInstallSheets(TREditLabelWindowController::StandardLabelsProvider standardLabels)
{
    TRDocument::registerArchiveClasses();
    // Before the sheet is made: it reads the list when its window loads.
    if (standardLabels)
        TREditLabelWindowController::setStandardLabelsProvider(std::move(standardLabels));
    static TRLabelSetupSheetOnFirstUse setupSheet;
    TRLabelSetupSheet::setShared(&setupSheet);
    static TRShellItemInspector inspector;
    TRItemInspector::setShared(&inspector);
}
