/*
 * Runs the label setup sheet: it reads the stock entries, shows them in a table, and keeps size,
 * margins, orientation and flags together as the user picks a stock or types. Stocks and margins
 * are held in inches and the two fields in display units, with unitFactor converting between them.
 * Callers set the size first, since a matching stock brings its own margins and flags, then
 * margins and options, and then begin the sheet. Each way of ending it goes through
 * finishEditLabelWindow, which hands over the tag and leaves the sheet showing until closeSheet.
 */
#include "TREditLabelWindowController.h"
#include "SharedInstance.h"

#include "DisplayUnits.h"
#include "LocalizedStrings.h"
#include "TRLabelItem.h"
#include "TRSheetControls.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "ui_EditLabelWindow.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {

// The provider lives in a function so that it exists at its first use, whatever the order of
// static initialisation. It starts empty, and readStandardLabels then answers an empty list.
TREditLabelWindowController::StandardLabelsProvider& provider()
{
    static TREditLabelWindowController::StandardLabelsProvider p;
    return p;
}

// The order here is the order of the table's columns. The titles in headerData follow it, a
// clicked header section is looked up in it, and data() takes the columns from index 2 on as
// numbers.
const QStringList kColumns = {QStringLiteral("Name"), QStringLiteral("PartNumbers"), QStringLiteral("Width"),
                              QStringLiteral("Height")};

// Looks at the stored type before converting, because QVariant would also turn a text such as "4"
// or a bool into a double. Those count as the wrong kind here, as does an absent value.
std::optional<double> numberValue(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

// Present and of the wrong kind fails; absent answers fallback.
bool optionalBool(const QVariantMap& entry, const QString& key, bool* value)
{
    const auto it = entry.find(key);
    if (it == entry.end())
        return true;
    if (it->metaType().id() != QMetaType::Bool)
        return false;
    *value = it->toBool();
    return true;
}

// Takes a ready string list or a generic list holding nothing but strings. A single item of
// another type refuses the whole list, while an empty list is accepted and stays empty.
std::optional<QStringList> stringList(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList();
    if (v.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList list;
    for (const QVariant& item : v.toList()) {
        if (item.metaType().id() != QMetaType::QString)
            return std::nullopt;
        list << item.toString();
    }
    return list;
}

// A missing value, zero, a negative number, NaN and infinity all fail.
bool positiveSize(std::optional<double> v)
{
    return v && std::isfinite(*v) && *v > 0;
}

// Finds a stock again after the list was read anew and sorted, when its row number means nothing.
// Exact comparison of the doubles works because both sides come from the same entries. Of two
// identical stocks the first row found is taken.
bool sameStock(const TRLabelStock& a, const TRLabelStock& b)
{
    return a.name == b.name && a.partNumbers == b.partNumbers && a.width == b.width && a.height == b.height
           && a.landscape == b.landscape && a.foldover == b.foldover && a.flip == b.flip && a.round == b.round
           && a.printableWidth == b.printableWidth && a.printableHeight == b.printableHeight;
}

// Half the unprintable band (single precision), and one point more.
float printableMargin(double size, double printable)
{
    // Kept in memory: the optimiser would otherwise carry the half on in double precision.
    const volatile float half = float((size - printable) * 0.5);
    // For a 4 inch label with 3.75 inches printable, half the band is 0.125 and the margin comes
    // to about 0.139 inches.
    return float(double(half) + 1.0 / 72.0);
}


} // namespace

// ---- Stock entries

std::optional<TRLabelStock> TRLabelStock::fromEntry(const QVariant& entry)
{
    // Collects all values first and checks them together, then reads the optional keys. Any failed
    // check gives up the whole entry, and readStandardLabels goes on with the next one.
    if (entry.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = entry.toMap();
    TRLabelStock stock;
    const QVariant name = map.value(QStringLiteral("Name"));
    const auto parts = stringList(map.value(QStringLiteral("PartNumbers")));
    const auto width = numberValue(map.value(QStringLiteral("Width")));
    const auto height = numberValue(map.value(QStringLiteral("Height")));
    const QVariant landscape = map.value(QStringLiteral("Landscape"));
    const QVariant foldover = map.value(QStringLiteral("Foldover"));
    // A missing key gives an invalid QVariant, whose type matches none of these, so one test
    // covers both absent and wrong kind. Landscape and Foldover are required, unlike Flip below.
    if (name.metaType().id() != QMetaType::QString || !parts || !positiveSize(width) || !positiveSize(height)
        || landscape.metaType().id() != QMetaType::Bool || foldover.metaType().id() != QMetaType::Bool)
        return std::nullopt;
    stock.name = name.toString();
    stock.partNumbers = *parts;
    stock.width = *width;
    stock.height = *height;
    stock.landscape = landscape.toBool();
    stock.foldover = foldover.toBool();
    if (!optionalBool(map, QStringLiteral("Flip"), &stock.flip))
        return std::nullopt;
    if (map.contains(QStringLiteral("Shape"))) {
        const QVariant shape = map.value(QStringLiteral("Shape"));
        if (shape.metaType().id() != QMetaType::QString)
            return std::nullopt;
        // Any other shape text is accepted and leaves the stock not round.
        stock.round = shape.toString() == QLatin1String("Round");
    }
    if (map.contains(QStringLiteral("PrintableWidth"))) {
        const auto pw = numberValue(map.value(QStringLiteral("PrintableWidth")));
        // PrintableHeight counts only beside PrintableWidth. A width without a height takes 0 for
        // it, which passes the range check below.
        std::optional<double> ph = 0.0;
        if (map.contains(QStringLiteral("PrintableHeight")))
            ph = numberValue(map.value(QStringLiteral("PrintableHeight")));
        if (!pw || !ph)
            return std::nullopt;
        // A printable area larger than the label, or no area at all, is no
        // area: the default margins stand.
        if (std::isfinite(*pw) && std::isfinite(*ph) && *pw >= 0 && *ph >= 0 && *pw <= stock.width
            && *ph <= stock.height) {
            stock.printableWidth = *pw;
            stock.printableHeight = *ph;
        }
    }
    return stock;
}

// ---- Size fields

void TRNumberField::setDecimals(int decimals)
{
    if (decimals == _decimals)
        return;
    // This has to be asked before the format changes, since _shown is what tells the field's own
    // text from typed text. Typed text is left as it stands, and a number that was set is shown
    // again with the new decimals.
    const bool untouched = _field && _field->text() == _shown;
    _decimals = decimals;
    if (untouched) {
        _shown = format(_value);
        _field->setText(_shown);
    }
}

void TRNumberField::setValue(double value)
{
    // The exact number is kept beside its rounded text. With no decimals 101.6 shows as 102, yet
    // value() still answers 101.6, so showing a size does not alter it.
    _value = value;
    _shown = format(value);
    if (_field)
        _field->setText(_shown);
}

double TRNumberField::value() const
{
    // Text equal to what was shown counts as untouched, even if the user typed it back by hand.
    // The exact number then applies again.
    if (!_field || _field->text() == _shown)
        return _value;
    return numberFromText(_field->text());
}

QString TRNumberField::format(double value) const
{
    QLocale locale;
    // Without this, 1500 would show with a thousands separator in locales that group digits.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', _decimals);
}

// ---- The table

class TRStockTableModel : public QAbstractTableModel {
public:
    // The model holds no rows of its own; it asks the controller for them. It must therefore be
    // reset with reload() whenever the controller replaces its sorted list.
    explicit TRStockTableModel(TREditLabelWindowController& controller, QObject* parent)
        : QAbstractTableModel(parent)
        , _controller(controller)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The table is flat, so a valid parent index has no children.
        return parent.isValid() ? 0 : int(_controller.sortedStandardLabels().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(kColumns.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const QString& column = kColumns.value(index.column());
        const bool number = index.column() >= 2;
        if (role == Qt::TextAlignmentRole)
            return number ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        // The value is fetched before the units are read below, because objectValue first takes
        // over a changed unit setting. In the other order a cell could be formatted with the
        // decimals of the old units.
        const QVariant value = _controller.objectValue(column, index.row());
        if (!number || !value.isValid())
            return value;
        const int decimals = _controller.displayUnits() == TRDisplayUnitsInches ? 2 : 0;
        return QLocale().toString(value.toDouble(), 'f', decimals);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // The macro only marks the titles for the translation tools; the lookup happens at each
        // call, in the line below.
        static const char* const titles[] = {QT_TRANSLATE_NOOP("Localizable", "Name"),
                                             QT_TRANSLATE_NOOP("Localizable", "Part Numbers"),
                                             QT_TRANSLATE_NOOP("Localizable", "Width"),
                                             QT_TRANSLATE_NOOP("Localizable", "Height")};
        return section >= 0 && section < 4 ? fnd::localizedString("Localizable", titles[section]) : QVariant();
    }

    void reload()
    {
        // The controller has already changed its list by now, so nothing happens between the two
        // calls. The reset drops the view's selection, which is why sortByColumn selects its stock
        // again afterwards.
        beginResetModel();
        endResetModel();
    }

private:
    TREditLabelWindowController& _controller;
};

namespace {

// Escape, the close box and done() end the sheet through the controller,
// which leaves it showing until its caller closed it.
class TRLabelSetupDialog : public QDialog {
public:
    using QDialog::QDialog;
    std::function<void(int)> finish;
    // Calls the base class directly. Going through the override would run finish again instead of
    // hiding the dialog.
    void closeWithCode(int code) { QDialog::done(code); }
    // QDialog brings accept and reject here, so this one override catches Escape and the close box
    // as well. Without a finish function it behaves as a plain dialog.
    void done(int code) override
    {
        if (finish)
            finish(code);
        else
            QDialog::done(code);
    }
};

} // namespace

// ---- Controller

void TREditLabelWindowController::setStandardLabelsProvider(StandardLabelsProvider p)
{
    // A list that was already read stays in the table until the next column click or the next
    // loading of the window.
    provider() = std::move(p);
}

TREditLabelWindowController& TREditLabelWindowController::sharedController()
{
    return fnd::SharedInstance<TREditLabelWindowController>::get();
}

TREditLabelWindowController::TREditLabelWindowController()
{
    loadWindow();
}

TREditLabelWindowController::~TREditLabelWindowController() = default;

// Also runs again from beginSheet when the dialog is gone, so everything tied to the old widgets
// is set up anew: number fields, model, connections and units.
void TREditLabelWindowController::loadWindow()
{
    Ui::EditLabelWindow& ui = _sheet.make<TRLabelSetupDialog>();
    auto* dialog = static_cast<TRLabelSetupDialog*>(_sheet.dialog());
    dialog->finish = [this](int code) { finishEditLabelWindow(code); };
    // The tags must be ids before selectButtonWithTag and checkedId are used on the orientation
    // and fold-over groups.
    takeButtonTags(dialog);
    _newLabelWidth.attach(ui._newLabelWidth);
    _newLabelHeight.attach(ui._newLabelHeight);
    // Forgetting the units makes fixForNewUnits write the unit words and decimals into the new
    // widgets, as long as GetDisplayUnits answers something other than 0.
    _displayUnits = 0;

    // The dialog owns the model, so _model is good only as long as the dialog and is replaced on
    // each load.
    _model = new TRStockTableModel(*this, dialog);
    _sheet->_newLabelList->setModel(_model);
    _sheet->_newLabelList->verticalHeader()->hide();
    _sheet->_newLabelList->horizontalHeader()->setSectionsClickable(true);
    _sheet->_newLabelList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _sheet->_newLabelList->setColumnWidth(1, 150);
    _sheet->_newLabelList->setColumnWidth(2, 80);
    _sheet->_newLabelList->setColumnWidth(3, 80);
    _sheet->_newLabelList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(_sheet->_newLabelList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    connect(_sheet->_newLabelList->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { sortByColumn(kColumns.value(section)); });
    connect(_sheet->_newLabelList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // Only a row ends the sheet, and only while OK could.
        if (index.isValid() && _sheet->_newLabelOKButton->isEnabled())
            finishEditLabelWindow(controlTag(_sheet->_newLabelList));
    });
    // textEdited reports the user's typing but not setText. Code that sets a field through
    // setValue must therefore call controlTextDidChange itself.
    connect(ui._newLabelWidth, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    connect(ui._newLabelHeight, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    // The button's tag becomes the sheet's return code, here and for Cancel.
    connect(_sheet->_newLabelOKButton, &QPushButton::clicked, this, [this] { finishEditLabelWindow(controlTag(_sheet->_newLabelOKButton)); });
    connect(ui.cancelButton, &QPushButton::clicked, this, [this, b = ui.cancelButton] { finishEditLabelWindow(controlTag(b)); });
    // Comes last because it needs the model, the attached fields and the tagged buttons.
    windowDidLoad();
}

void TREditLabelWindowController::windowDidLoad()
{
    // The list starts in name order. Units come before the final check, which divides the field
    // values by the unit factor and sets the OK button.
    _sortedStandardLabels = readStandardLabels();
    sortStocks(_sortedStandardLabels, QStringLiteral("Name"));
    fixForNewUnits();
    _model->reload();
    controlTextDidChange();
}

std::vector<TRLabelStock> TREditLabelWindowController::readStandardLabels() const
{
    std::vector<TRLabelStock> stocks;
    if (!provider())
        return stocks;
    // An entry that fails its checks is left out without stopping the rest.
    for (const QVariant& entry : provider()()) {
        if (auto stock = TRLabelStock::fromEntry(entry))
            stocks.push_back(std::move(*stock));
    }
    return stocks;
}

// A column name that is none of the four leaves the order as it is.
void TREditLabelWindowController::sortStocks(std::vector<TRLabelStock>& stocks, const QString& column)
{
    auto text = [&column](const TRLabelStock& s) {
        if (column == QLatin1String("Name"))
            return s.name;
        // Part numbers sort by their first one. A stock without any counts as an empty text and
        // comes before the others.
        return s.partNumbers.isEmpty() ? QString() : s.partNumbers.first();
    };
    if (column == QLatin1String("Width") || column == QLatin1String("Height")) {
        const bool width = column == QLatin1String("Width");
        // Stocks of equal size keep the order they came in. Since sortByColumn reads the list
        // anew, that is the provider's order and not that of the column clicked before.
        std::stable_sort(stocks.begin(), stocks.end(), [width](const TRLabelStock& a, const TRLabelStock& b) {
            return width ? a.width < b.width : a.height < b.height;
        });
    } else if (column == QLatin1String("Name") || column == QLatin1String("PartNumbers")) {
        std::stable_sort(stocks.begin(), stocks.end(), [&text](const TRLabelStock& a, const TRLabelStock& b) {
            return QString::compare(text(a), text(b), Qt::CaseInsensitive) < 0;
        });
    }
}

void TREditLabelWindowController::sortByColumn(const QString& column)
{
    // The selected stock is copied, not just its row, because the list it lives in is replaced
    // below.
    const int row = selectedRow();
    std::optional<TRLabelStock> chosen;
    if (row >= 0)
        chosen = _sortedStandardLabels[std::size_t(row)];
    _sortedStandardLabels = readStandardLabels();
    sortStocks(_sortedStandardLabels, column);
    // The chosen stock stays chosen; its values are in the fields and flags already.
    const QSignalBlocker blocker(_sheet->_newLabelList->selectionModel());
    // The reset clears the selection, and with the signals blocked the reselection does not reach
    // tableViewSelectionDidChange. Sizes the user typed after picking the stock therefore survive
    // a column click.
    _model->reload();
    if (chosen) {
        for (std::size_t i = 0; i < _sortedStandardLabels.size(); ++i) {
            if (sameStock(_sortedStandardLabels[i], *chosen)) {
                _sheet->_newLabelList->selectRow(int(i));
                break;
            }
        }
    }
    // The view learns of selection changes by the signal blocked above, so it is told to repaint
    // here.
    _sheet->_newLabelList->viewport()->update();
}

QVariant TREditLabelWindowController::objectValue(const QString& column, int row)
{
    // Checking the units on every cell means a changed setting is taken over when the table next
    // draws, without a notification.
    fixForNewUnits();
    if (row < 0 || std::size_t(row) >= _sortedStandardLabels.size())
        return {};
    const TRLabelStock& stock = _sortedStandardLabels[std::size_t(row)];
    if (column == QLatin1String("Name"))
        return stock.name;
    if (column == QLatin1String("PartNumbers"))
        return stock.partNumbers.join(QLatin1Char(' '));
    if (column == QLatin1String("Width"))
        return stock.width * unitFactor();
    if (column == QLatin1String("Height"))
        return stock.height * unitFactor();
    return {};
}

float TREditLabelWindowController::unitFactor() const
{
    return displayUnitFactor(_displayUnits);
}

// Changes the decimals and the unit words but does not convert the numbers in the fields.
// setLabelSize calls it first for that reason and then sets its values with the new factor.
void TREditLabelWindowController::fixForNewUnits()
{
    const int units = GetDisplayUnits();
    if (units == _displayUnits)
        return;
    const bool inches = units == TRDisplayUnitsInches;
    _newLabelWidth.setDecimals(inches ? 2 : 0);
    _newLabelHeight.setDecimals(inches ? 2 : 0);
    const QString word = inches ? fnd::localizedString("Localizable", "inches") : fnd::localizedString("Localizable", "mm");
    _sheet->_newLabelWidthUnits->setText(word);
    _sheet->_newLabelHeightUnits->setText(word);
    _displayUnits = units;
}

int TREditLabelWindowController::selectedRow() const
{
    // selectedRows lists rows selected across all columns. Callers rely on -1 for none and use any
    // other answer as an index into the sorted list.
    const QModelIndexList rows = _sheet->_newLabelList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TREditLabelWindowController::selectRow(int row)
{
    {
        // The handler is called by hand below instead. It then runs exactly once, also when the
        // row was selected already and no change would be signalled.
        const QSignalBlocker blocker(_sheet->_newLabelList->selectionModel());
        _sheet->_newLabelList->selectRow(row);
    }
    _sheet->_newLabelList->scrollTo(_model->index(row, 0));
    tableViewSelectionDidChange();
}

// Copies a stock's size, margins and flags into the sheet. With no row selected these stay as they
// are, and only the OK button is set again.
void TREditLabelWindowController::tableViewSelectionDidChange()
{
    const int row = selectedRow();
    if (row >= 0) {
        const TRLabelStock& stock = _sortedStandardLabels[std::size_t(row)];
        // Inches times the factor give the shown number, and controlTextDidChange divides by the
        // same factor. With a factor of 25.4 a 4 inch width becomes about 101.6.
        const float factor = unitFactor();
        _newLabelWidth.setValue(stock.width * factor);
        _newLabelHeight.setValue(stock.height * factor);
        // Tag 0 is landscape and tag 1 is portrait, the numbering that setLabelOptions and
        // labelOptions rely on.
        selectButtonWithTag(_sheet->_newLabelOrientation, stock.landscape ? 0 : 1);
        selectButtonWithTag(_sheet->_newLabelFoldover, stock.foldover ? 1 : 0);
        // Tests whether a printable width was given, not whether it is non-zero.
        if (stock.printableWidth) {
            _LRMargin = printableMargin(stock.width, *stock.printableWidth);
            _TBMargin = printableMargin(stock.height, stock.printableHeight);
        } else {
            const fnd::Size margins = fnd::UserDefaults::standard().sizeForKey(kLabelDefaultMargins);
            _LRMargin = margins.width;
            _TBMargin = margins.height;
        }
        _flipWhenPrinting = stock.flip;
        _isRound = stock.round;
        // Flip and round now belong to the stock, so a later setLabelOptions leaves them alone.
        _stockFlagsFromOptions = false;
    }
    controlTextDidChange();
}

void TREditLabelWindowController::controlTextDidChange()
{
    const float factor = unitFactor();
    // Text that is no number reads as 0 and fails the test below, which keeps OK disabled for an
    // empty field.
    const double width = _newLabelWidth.value() / factor;
    const double height = _newLabelHeight.value() / factor;
    // A label beyond what a document reads back, or without room inside its
    // margins, cannot be made.
    const double largest = double(TRMaximumLabelCoordinate) / 72.0;
    // The margin comparison is strict. A label 1 inch wide with side margins of 0.5 leaves no
    // room, as 1 is not greater than 1, and is refused.
    const bool valid = width > 0 && height > 0 && width <= largest && height <= largest
                       && width > 2.0 * double(_LRMargin) && height > 2.0 * double(_TBMargin);
    _sheet->_newLabelOKButton->setEnabled(valid);
}

// ---- Values

void TREditLabelWindowController::setLabelSize(fnd::Size inches)
{
    // The units must be current before the factor is read. The fields first get the size as given,
    // and a stock found below overwrites it with its own.
    fixForNewUnits();
    const float factor = unitFactor();
    _newLabelWidth.setValue(double(inches.width) * factor);
    _newLabelHeight.setValue(double(inches.height) * factor);
    // Going from the end makes the last row win among stocks of one size.
    for (int i = int(_sortedStandardLabels.size()) - 1; i >= 0; --i) {
        const TRLabelStock& stock = _sortedStandardLabels[std::size_t(i)];
        // Sizes closer than a hundredth of an inch count as the same: 3.995 finds a 4 inch stock
        // and the field then holds 4, while 3.98 does not.
        if (std::fabs(stock.width - double(inches.width)) < 0.01 && std::fabs(stock.height - double(inches.height)) < 0.01) {
            selectRow(i);
            return;
        }
    }
    // No stock of this size: no stock's flip or round may stay behind.
    {
        const QSignalBlocker blocker(_sheet->_newLabelList->selectionModel());
        _sheet->_newLabelList->clearSelection();
    }
    // Lets the setLabelOptions call that follows bring flip and round. Options set before the size
    // would not have that effect.
    _stockFlagsFromOptions = true;
    controlTextDidChange();
}

fnd::Size TREditLabelWindowController::labelSize() const
{
    const float factor = unitFactor();
    return {float(_newLabelWidth.value() / factor), float(_newLabelHeight.value() / factor)};
}

void TREditLabelWindowController::setLabelMargins(fnd::Size inches)
{
    // Call this after setLabelSize, since selecting a matching stock sets both margins again. The
    // check runs because margins decide whether the size has room.
    _LRMargin = inches.width;
    _TBMargin = inches.height;
    controlTextDidChange();
}

fnd::Size TREditLabelWindowController::labelMargins() const
{
    return {_LRMargin, _TBMargin};
}

void TREditLabelWindowController::setLabelOptions(int options)
{
    // Bit 4 selects tag 1 (portrait); without it tag 0 (landscape) is selected. Bit 1 is fold-over
    // and serves directly as the tag.
    selectButtonWithTag(_sheet->_newLabelOrientation, (options & 4) ? 1 : 0);
    selectButtonWithTag(_sheet->_newLabelFoldover, options & 1);
    if (_stockFlagsFromOptions) {
        _flipWhenPrinting = (options & 8) != 0;
        _isRound = (options & 16) != 0;
    }
}

int TREditLabelWindowController::labelOptions() const
{
    // Portrait gives 4; landscape, or no button checked, gives 2. Portrait with fold-over and flip
    // makes 4 + 1 + 8 = 13, which setLabelOptions reads back the same way.
    int options = _sheet->_newLabelOrientation->checkedId() > 0 ? 4 : 2;
    if (_sheet->_newLabelFoldover->checkedId() == 1)
        options |= 1;
    if (_flipWhenPrinting)
        options |= 8;
    if (_isRound)
        options |= 16;
    return options;
}

// ---- Showing and ending

void TREditLabelWindowController::beginSheet(QWidget* window, std::function<void(int)> didEnd)
{
    if (!_sheet.dialog())
        loadWindow(); // the window it was lent to took it down
    // A sheet already showing keeps its own callback, and the new one is dropped without being
    // called.
    if (_sheet.dialog()->isVisible())
        return;
    _didEnd = std::move(didEnd);
    if (window) {
        // open() makes the sheet modal to this window and returns at once, so the result arrives
        // through didEnd.
        _sheet.dialog()->setParent(window, _sheet.dialog()->windowFlags() | Qt::Sheet);
        _sheet.dialog()->open();
    } else {
        // Without a window the dialog may still carry the sheet flag, which is removed before it
        // is shown by itself. show() returns at once too.
        _sheet.dialog()->setParent(nullptr, _sheet.dialog()->windowFlags() & ~Qt::Sheet);
        _sheet.dialog()->setWindowModality(Qt::ApplicationModal);
        _sheet.dialog()->show();
    }
    // A hidden table has no rows laid out to scroll by: the matching stock comes into view now.
    if (const int row = selectedRow(); row >= 0)
        _sheet->_newLabelList->scrollTo(_model->index(row, 0));
}

void TREditLabelWindowController::finishEditLabelWindow(int tag)
{
    // A second ending after the sheet was hidden does nothing.
    if (!_sheet.dialog() || !_sheet.dialog()->isVisible())
        return;
    // Stored for closeSheet, which may run later. The callback is then taken out of _didEnd before
    // it is called, so it runs once; a further click while the sheet still shows finds none and
    // closes it.
    _returnCode = tag;
    // The caller reads the values while the sheet still shows, then closes it.
    if (std::function<void(int)> didEnd = std::exchange(_didEnd, {}))
        didEnd(tag);
    else
        closeSheet();
}

void TREditLabelWindowController::closeSheet()
{
    if (!_sheet.dialog() || !_sheet.dialog()->isVisible())
        return;
    static_cast<TRLabelSetupDialog*>(_sheet.dialog())->closeWithCode(_returnCode);
    // Taken off the window again, so that this window's end does not delete the shared dialog.
    _sheet.dialog()->setParent(nullptr, _sheet.dialog()->windowFlags() & ~Qt::Sheet);
}
