#pragma once
// The text-file importer: an open panel on the document window, then a
// preview sheet ("FileImport") in which the user steps through the records
// and picks the label field of each column. Its window is its own, so
// showSheet() is false and the document window sends runModalForWindow().

#include "SharedInstance.h"
#include "TRImportController.h"
#include "TRSheet.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace Ui {
class FileImport;
}

class TRFileImportController : public TRImportController {
    Q_OBJECT
public:
    // Runs modally and answers the chosen file, or nullopt on Cancel; tests replace it.
    using OpenPanel = std::function<std::optional<QString>(QWidget* parent)>;

    static TRFileImportController& sharedController();
    static QString windowNibName() { return QStringLiteral("FileImport"); }
    static void setOpenPanel(OpenPanel panel);
    // The panel's choice: *.txt, *.text, *.rtf, *.rtfd, or any plain-text kind of file.
    static bool acceptsFile(const QString& path);

    ~TRFileImportController() override;

    bool showSheet() override { return false; }
    QDialog* window() override;
    void runModalForWindow(QWidget* window, DidEnd didEnd) override;
    void dialogFinished(int tag) override;
    QList<QVariantMap> importedRecords() override;

    // Splits the text and maps its columns to the label's fields.
    bool parseFileContents(const QString& text);
    // fromSlider: the slider picked the record; else the slider follows it.
    void updateRecordDisplay(bool fromSlider);
    void nextRecord();
    void previousRecord();
    // The pop-up's choice for a column: a field another column holds leaves that column.
    void setFieldForColumn(qsizetype column, const QString& name);
    // An edit of the current record's cell; a short row is padded with empty cells.
    void setValueForColumn(qsizetype column, const QString& value);

    const QStringList& fields() const { return _fields; }
    const QList<QStringList>& records() const { return _records; }
    qsizetype currentRecordIndex() const { return _currentRecordIndex; }

private:
    friend class fnd::SharedInstance<TRFileImportController>;
    TRFileImportController();
    void loadWindow();
    void openPanelDidEnd(const std::optional<QString>& path);
    std::optional<QString> readFile(const QString& path, QString& message, QString& details);
    void sheetDidEnd(int returnCode);
    void endImport(int returnCode);
    void buildMenuForRow(int row);
    void reloadTable();

    QPointer<QWidget> _parentWindow;
    DidEnd _completion;
    QStringList _fieldNames; // the label's, when the file was read
    QStringList _fields;
    QList<QStringList> _records;
    qsizetype _maxFields = 0;
    qsizetype _currentRecordIndex = 0;
    bool _reloading = false;
    // Last: the sheet goes first, while what its widgets call is still here.
    TRSheet<Ui::FileImport> _sheet;
};
