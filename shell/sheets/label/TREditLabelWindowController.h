// The label setup sheet: the maker's stock list in a sortable table, the
// label's size typed in display units, orientation and fold-over. One shared
// controller serves the document window (a sheet changing the current label)
// and the application controller (the set-up of a new label, as a sheet or
// application-modal). The sheet only holds values; its callers read them
// after it ended with a non-zero code, while its window still shows.
#pragma once

#include "SharedInstance.h"
#include "TRSheet.h"
#include "TRShellHooks.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace Ui {
class EditLabelWindow;
}
class QButtonGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TRStockTableModel;

// One entry of the stock list, checked when it was read.
struct TRLabelStock {
    QString name;
    QStringList partNumbers;
    double width = 0;  // inches, portrait terms
    double height = 0;
    bool landscape = false;
    bool foldover = false;
    bool flip = false;
    bool round = false;
    std::optional<double> printableWidth; // with it, the margins come from the printable area
    double printableHeight = 0;

    // Null for an entry with a missing key, a value of the wrong kind or a
    // size that is not a finite positive number.
    static std::optional<TRLabelStock> fromEntry(const QVariant& entry);
};

// A size field that shows its number in the display units' format but keeps
// the exact number it was given until the user types.
class TRNumberField {
public:
    void attach(QLineEdit* field) { _field = field; }
    void setDecimals(int decimals);
    void setValue(double value);
    // The exact number given, or the typed text read as a number (0 when it is none).
    double value() const;

private:
    QString format(double value) const;
    QLineEdit* _field = nullptr;
    int _decimals = 2;
    double _value = 0;
    QString _shown;
};

class TREditLabelWindowController : public QObject, public TRLabelSetupSheet {
    Q_OBJECT
public:
    // The stock list ("Kovaro Instruments" of the application's standard
    // labels), read at set-up and at every column click.
    using StandardLabelsProvider = std::function<QVariantList()>;
    static void setStandardLabelsProvider(StandardLabelsProvider provider);

    static TREditLabelWindowController& sharedController();
    static QString windowNibName() { return QStringLiteral("EditLabelWindow"); }
    ~TREditLabelWindowController() override;

    // TRLabelSetupSheet
    void setLabelSize(fnd::Size inches) override;
    fnd::Size labelSize() const override;
    void setLabelMargins(fnd::Size inches) override;
    fnd::Size labelMargins() const override;
    void setLabelOptions(int options) override;
    int labelOptions() const override;
    void beginSheet(QWidget* window, std::function<void(int returnCode)> didEnd) override;
    void closeSheet() override;

    // OK, Cancel, Escape, the close box and the table's double click end here.
    void finishEditLabelWindow(int tag);
    void controlTextDidChange();
    void fixForNewUnits();
    int displayUnits() const { return _displayUnits; }
    float unitFactor() const;

    const std::vector<TRLabelStock>& sortedStandardLabels() const { return _sortedStandardLabels; }
    // The value the table shows in a cell, after the units check; invalid past the end.
    QVariant objectValue(const QString& column, int row);
    void sortByColumn(const QString& column);
    // Stable ascending order of the stock list by a column.
    static void sortStocks(std::vector<TRLabelStock>& stocks, const QString& column);

    QDialog* window() const { return _sheet.dialog(); }

private:
    friend class fnd::SharedInstance<TREditLabelWindowController>;
    TREditLabelWindowController();
    void loadWindow();
    void windowDidLoad();
    void tableViewSelectionDidChange();
    void selectRow(int row);
    int selectedRow() const;
    std::vector<TRLabelStock> readStandardLabels() const;

    std::vector<TRLabelStock> _sortedStandardLabels;
    TRStockTableModel* _model = nullptr;
    TRNumberField _newLabelWidth;
    TRNumberField _newLabelHeight;
    float _LRMargin = 0;
    float _TBMargin = 0;
    bool _flipWhenPrinting = false;
    bool _isRound = false;
    int _displayUnits = 0;
    // No stock matched the last size given: the options given next bring flip and round.
    bool _stockFlagsFromOptions = false;
    std::function<void(int)> _didEnd;
    int _returnCode = 0;
    bool _ending = false;
    // Last: the sheet goes first, while what its widgets call is still here.
    TRSheet<Ui::EditLabelWindow> _sheet;
};
