// The save sheet: the user types a name only. The folder follows from the
// document type (labels to the label folder, templates to the template
// folder, both read from the settings at each call), the extension from the
// declared document types; ":" and "/" become "-" as the user types, and an
// existing file is replaced only when the user says so.
#pragma once

#include "SharedInstance.h"
#include "TRDocument.h"
#include "TRSheet.h"

#include <QObject>

#include <functional>

class QWidget;
namespace Ui {
class SaveWindow;
}

class TRSaveWindowController : public QObject, public TRSaveSheet {
    Q_OBJECT
public:
    // The window a document's sheets hang on; without a provider, the
    // document's window controller when that is a window.
    using WindowProvider = std::function<QWidget*(TRDocument& document)>;
    static TRSaveWindowController& sharedController();
    static QString windowNibName() { return QStringLiteral("SaveWindow"); }
    static void setWindowProvider(WindowProvider provider);

    ~TRSaveWindowController() override;

    void setOperationType(int operation) override { _operationType = operation; }
    int operationType() const override { return _operationType; }
    void setFileType(const QString& type) override;
    QString fileType() const override { return _fileType; }
    void setFileName(const QString& path) override;
    QString fileName() const override;
    void beginSheet(TRDocument& document, std::function<void(int returnCode)> didEnd) override;
    void closeSheet() override;

    QString fileExtension() const;
    void controlTextDidChange();
    void dialogFinished(QObject* sender);
    // The replace question's answer: 1 "Replace", 0 "Cancel".
    void replaceSheetDidDismiss(int returnCode, int okTag);

    QDialog* window() const { return _sheet.dialog(); }

private:
    friend class fnd::SharedInstance<TRSaveWindowController>;
    TRSaveWindowController();
    void loadWindow();
    // The widgets, made again when the window they were on took them down.
    Ui::SaveWindow& ui();
    void updateOKButton();

    // Lent to the document window while the sheet shows.
    QString _fileType = QStringLiteral("Label");
    QString _name;
    int _operationType = 0;
    bool _cleaning = false;
    std::function<void(int)> _didEnd;
    // Last: the sheet goes first, while what its widgets call is still here.
    TRSheet<Ui::SaveWindow> _sheet;
};

// Gives documents the save sheet.
void TRInstallSaveSheet();
