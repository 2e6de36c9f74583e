// The windows of direct printing: the printing sheet (printer, copies,
// density, fine mode), the application-modal preparing window with its bar,
// and the progress sheet that follows one printer's run, with Pause/Resume,
// Cancel and the Retry/Cancel alert of a printing error.
#pragma once

#include "NotificationCenter.h"
#include "SharedInstance.h"
#include "TRSheet.h"
#include "TRShellHooks.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
namespace Ui {
class TRPrintingSheet;
}
// The forms of the preparing window and the progress sheet, laid out in code.
struct TRPreparingForm;
struct TRProgressForm;

class TRPrintingWindowController : public QObject {
    Q_OBJECT
public:
    static TRPrintingWindowController& sharedController();
    ~TRPrintingWindowController() override;

    static constexpr int kMaxCopies = 9999;

    // The printing sheet on window; didEnd gets the button's tag (1 OK, 0
    // Cancel) while the sheet still shows; the caller closes it.
    void beginSheet(QWidget* window, std::function<void(int returnCode)> didEnd);
    void closeSheet();
    // The label's dots across a printer's head at a resolution, for the
    // sheet's word on how much of it the chosen printer cannot print.
    void setLabelDotsAcross(std::function<int(int dpi)> dotsAcross);
    QString printerID() const; // "" when the menu's choice is not listed
    int numCopies() const;     // 1 to 9999; OK is disabled otherwise
    int printDensity() const;  // the selected item's tag (the density sent)
    bool fineMode() const;

    // Preparing: false once the user cancelled.
    bool showProcessingWithValue(int value, int maximum);
    void closeProcessingWindow();

    // The run of one printer's queue that the progress follows from now on,
    // with the copies it is to print (changed as preparing goes).
    void beginRun(const QString& printerID, int expectedCopies);
    void setExpectedCopies(int copies);
    // The labels are queued: the progress sheet when showProgress, then the
    // alert of an error found while preparing. True when there was one; the
    // run then waits for that alert's Retry.
    bool endPreparing(bool showProgress);
    // The progress sheet for that run.
    void showProgressWindow();
    void closeProgressWindow();
    void pauseResumePrinting();
    void cancelPrinting();
    // Quit or Close while the progress sheet is up: asks whether to stop
    // printing and quit; on yes the queue is cleared, the label on its way
    // finishes, and then the document window closes (which quits).
    void askToStopPrintingAndQuit();

    // The windows and their controls, built again when the document window
    // they hung on has gone.
    QDialog* sheet();
    QDialog* processingWindow();
    QDialog* progressWindow();
    QLabel* processingText();
    QLabel* progressText();
    QPushButton* pauseResumeButton();
    QPushButton* progressCancelButton();
    QPushButton* processingCancelButton();
    QComboBox* printerMenu();
    QLineEdit* copiesField();
    QComboBox* qualityMenu();
    QCheckBox* fineModeCheckbox();
    QPushButton* okButton();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class fnd::SharedInstance<TRPrintingWindowController>;
    TRPrintingWindowController();
    bool runOnScreen() const;
    void quitAfterRun();
    void loadWindow();
    void ensureWindows();
    void fillPrinterMenu(bool rebuild);
    void followStoredDensity();
    void showHeadWidthWarning();
    void printerStatusChanged(const fnd::Notification* note);
    void handleError(const QString& error, const QString& details);
    std::shared_ptr<TRPrintQueueInterface> runQueue() const;

    QPointer<QWidget> _documentWindow;
    QString _storedDensity; // the preferences' density the menu last took
    std::function<int(int)> _labelDotsAcross;
    std::function<void(int)> _didEnd;

    bool _processingCancelled = false;

    int _progressCount = 0;
    int _expectedCopies = 0;
    void showProgress();
    QString _runPrinterID;
    // Kept for the run: the list lets an unplugged printer's queue go, and
    // Retry and Cancel must still reach its labels.
    std::shared_ptr<TRPrintQueueInterface> _runQueue;
    // Each run is counted, so an older run's alert, answered late, acts on
    // its own queue and leaves the flag of the run that owns the sheet.
    int _runSerial = 0;
    int _alertRun = 0; // the run whose alert is up, 0 for none
    // An error met while the preparing window was up, asked once it is down.
    bool _preparing = false;
    std::optional<std::pair<QString, QString>> _pendingError;
    bool _quitAsked = false;    // the question is on screen
    bool _quitAfterRun = false; // yes: waiting for the label on its way

    std::vector<fnd::ObserverToken> _observers;
    // Last: the windows go first, while what their widgets call is still here.
    TRSheet<Ui::TRPrintingSheet> _sheet;
    TRSheet<TRPreparingForm> _processingWindow;
    TRSheet<TRProgressForm> _progressWindow;
};
