#pragma once
// The record drawer: a side panel of the document window listing the
// document's merge records, each with its "Print" tick and a one-line
// summary, with Add, Edit, Remove, Select All, Select None and a printer
// pop-up. Selecting a row makes that record current. While the print queue
// works, the drawer follows it: the record being printed is selected, its
// tick clears when it has printed, and the list stays locked until the run
// ends. Opening moves or narrows the window so window and panel fit on the
// screen; closing puts the window back unless the user moved it meanwhile.

#include "NotificationCenter.h"
#include "TRShellHooks.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

class QAbstractTableModel;
class QComboBox;
class QDockWidget;
class QMainWindow;
class QTableView;
class QTimer;
namespace Ui {
class RecordDrawer;
}

class TRDocumentDrawer : public QObject, public TRRecordDrawer {
    Q_OBJECT
public:
    // fill opens the record entry sheet on the document's current record.
    TRDocumentDrawer(QMainWindow* window, std::function<void()> fill);
    ~TRDocumentDrawer() override;

    void setLabelDocument(const std::shared_ptr<TRDocument>& document) override;
    const std::shared_ptr<TRDocument>& labelDocument() const { return _labelDocument; }
    void reloadData() override;
    void openDrawer() override;
    void closeDrawer() override;
    bool isOpen() const override;
    void openDrawerIfNecessary();

    int selectedIndex() const; // -1 without a selected row
    void setSelectedIndex(int index);

    void addEntry();
    void editEntry();
    void removeEntry();
    void selectAll();
    void selectNone();
    void choosePrinter(int index);
    int indexOfDataWithReference(const QString& reference) const; // -1 when no record has it

    // The width of the panel's contents; the panel takes 20 more beside the window.
    int contentWidth() const { return _contentWidth; }
    void setContentWidth(int width);

    // The summary of a record in the list.
    static QString summaryOfRecord(const QVariantMap& record);

    QTableView* list() const;
    QComboBox* printerMenu() const;
    QWidget* panel() const;

private:
    void awakeFromNib();
    void setAllPrintFlagsTo(bool print);
    void printerConfigChanged(const fnd::Notification& note);
    void selectPrinterInMenu();
    void printerStatusChanged(const fnd::Notification& note);
    void recordDataChanged(const fnd::Notification& note);
    void currentRecordChanged();
    void selectionChanged();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setWindowGeometry(const QRect& frame);
    void indexRecords() const;
    void showPrintingRecord(const QString& reference);
    void showPendingRecord();

    QPointer<QMainWindow> _window;
    std::function<void()> _fill;
    QPointer<QDockWidget> _drawer;
    std::unique_ptr<Ui::RecordDrawer> _ui;
    QAbstractTableModel* _model = nullptr;
    std::shared_ptr<TRDocument> _labelDocument;
    std::vector<fnd::ScopedObserver> _observers;
    std::vector<fnd::ScopedObserver> _documentObservers;
    QRect _oldWindowFrame;     // the window before the drawer opened; empty: nothing to restore
    QRect _drawerWindowFrame;  // the frame the drawer gave the window last
    bool _drawerOpening = false;
    bool _selecting = false;
    int _contentWidth = 230;
    // The records by identifier, for the notices of a run: built once per
    // run, or again when records are added, removed or given new identifiers.
    mutable QHash<QString, int> _recordIndex;
    mutable qsizetype _indexedCount = -1; // -1: to be built
    // While a run goes, the record chosen before it, shown again when it ends.
    bool _followingRun = false;
    QString _recordBeforeRun;
    // Labels that start faster than anyone reads are shown at this pace.
    static constexpr int kFollowIntervalMs = 100;
    QString _printingRecord;
    QTimer* _followTimer = nullptr;
    QElapsedTimer _lastShown;
};
