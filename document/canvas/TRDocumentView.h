// The editing canvas: shows the document's label at a zoom, keeps the ordered
// selection, runs the mouse gestures (knob resizing, moving, rubber band) as
// one undo step each, nudges with the arrow keys, and carries the item
// commands, the clipboard, the zoom controls, the floating button palette and
// the lock button. Its unit is the label point, relative to the usable area's
// origin, y downwards; the widget itself is the label scaled by the zoom.
#pragma once

#include "DocumentBase.h"
#include "Geometry.h"
#include "TRLabelView.h"
#include "TRView.h"
#include "TextStorage.h"

#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QLineEdit;
class QMenu;
class QMimeData;
class QSlider;
class QTimer;
class QToolButton;
class TRDocument;
class TRLabelItem;
class TRTextItem;

using TRLabelItemList = std::vector<std::shared_ptr<TRLabelItem>>;

// The private clipboard type of copied items; no other type is written.
inline const QString TRLabelDocumentPboardType = QStringLiteral("Tavrel Printer Document Format");
// One paste step's offset in both directions.
constexpr float TRDefaultPasteCascadeDelta = 10.0f;

// How the canvas opens an item in the inspector sheet (the shell's item
// inspector). didEnd gets the sheet's return code (0 Cancel) when it ends.
class TRItemInspector {
public:
    virtual ~TRItemInspector() = default;
    virtual void beginSheet(QWidget* window, const std::shared_ptr<TRLabelItem>& item, bool isNewItem,
                            std::function<void(int returnCode)> didEnd) = 0;

    static TRItemInspector* shared();
    static void setShared(TRItemInspector* inspector);
};

// The general clipboard's change count: one more for every change seen.
int TRGeneralPasteboardChangeCount();

// The label's outline: corners of radius r, half a point inside the right
// edge and one point inside the bottom edge.
QPainterPath roundRectPath(const fnd::Rect& rect, float radius);

class TRDocumentView : public TRLabelView {
    Q_OBJECT
public:
    explicit TRDocumentView(QWidget* parent = nullptr);
    ~TRDocumentView() override;

    // ---- TRView: the zoom exactly as set, whatever the widget's whole-pixel size.
    float scale() const override { return _scale; }
    QPainter* painter() const override { return _painter; }
    fnd::Rect centerScanRect(const fnd::Rect& rect) const override;
    TREditMode labelDocumentEditMode() const override;

    // ---- Document and geometry
    // Sizes the canvas to the label, ends editing and hides the palette.
    void setDocument(TRDocument* document);
    TRDocument* labelDocument() const { return _document; }
    const TRLabelItemList& labelItems() const override;
    // The forwarding the document reaches the canvas through (its window controller).
    std::shared_ptr<DocumentWindowController> makeWindowController();

    // Zoom in percent; the widget grows with it.
    void setScalePercent(float percent);
    float scalePercent() const { return _scale * 100.0f; }
    fnd::Point canvasPointFromWidget(QPointF point) const;
    QPointF widgetPointFromCanvas(fnd::Point point) const;
    QRectF widgetRectFromCanvas(const fnd::Rect& rect) const;

    // ---- Selection
    const TRLabelItemList& selectedLabelItems() const { return _selectedLabelItems; }
    // Front to back by document index; items no longer in it last.
    TRLabelItemList orderedSelectedLabelItems() const;
    bool labelItemIsSelected(const TRLabelItem* item) const;
    void selectLabelItem(const std::shared_ptr<TRLabelItem>& item);
    void deselectLabelItem(const TRLabelItem* item);
    void clearSelection();
    void selectAll();
    void deselectAll() { clearSelection(); }

    // ---- Hit testing
    std::shared_ptr<TRLabelItem> labelItemUnderPoint(fnd::Point point) const;
    // In document order; touching edges and empty rectangles meet nothing.
    TRLabelItemList labelItemsIntersectingRect(const fnd::Rect& rect) const;
    const fnd::Rect& rubberbandRect() const { return _rubberbandRect; }
    bool knobsHidden() const { return _docViewFlags.knobsHidden; }

    // ---- Redrawing
    void invalidateLabelItem(TRLabelItem* item) override;
    void invalidateLabelItems(const TRLabelItemList& items) override;
    void documentDidLoad();

    // ---- Editing in place and the inspector
    void startEditingLabelItem(const std::shared_ptr<TRLabelItem>& item, QMouseEvent* event);
    void setEditingLabelItem(TRLabelItem* item, QWidget* editorView) override;
    TRLabelItem* editingLabelItem() const override { return _editingLabelItem.get(); }
    QWidget* editorView() const override { return _editorView; }
    void endEditing();
    void selectAndEditFirstTextItem();

    // ---- Keys
    void moveSelectedLabelItemsByPoint(fnd::Point delta);
    void hideKnobsMomentarily();
    void unhideKnobs();

    // ---- Item commands (TRDocumentViewCommands.cpp)
    // Makes an item of the class through the inspector sheet; false for an unknown class.
    bool newItem(const QString& className);
    void addLabelItem(const std::shared_ptr<TRLabelItem>& item) override;
    void addLabelItems(const TRLabelItemList& items) override;
    void editItem();
    void deleteSelection();
    void cut();
    // False when nothing was put on the clipboard.
    bool copy();
    void paste();
    void bringToFront();
    void sendToBack();
    void alignLeftEdges();
    void alignRightEdges();
    void alignTopEdges();
    void alignBottomEdges();
    void alignHorizontalCenters();
    void alignVerticalCenters();
    void makeSameWidth();
    void makeSameHeight();
    void makeNaturalSize();
    // Text commands, passed to the selected text items.
    void alignLeft();
    void alignCenter();
    void alignRight();
    void alignTop();
    void alignMiddle();
    void alignBottom();
    void underline();
    void addFontTrait(int trait, bool checked);
    void changeFont(const std::function<QFont(const QFont&)>& convert);
    void changeAttributes();
    // Menu validation by the command's name ("delete:", "alignLeftEdges:" ...);
    // sets the check mark of "underline:" and "addFontTrait:" on the action.
    bool validateMenuItem(const QString& command, QAction* item = nullptr, int tag = 0) const;

    // The drag operation answered for offered clipboard formats at a canvas
    // point: Qt::LinkAction stands for the generic one.
    Qt::DropAction dragOperationForFormats(const QStringList& formats, fnd::Point point) const;

    // ---- Zoom and lock
    void setZoomControls(QSlider* slider, QLineEdit* text);
    void scaleSliderChanged();
    // Return in the zoom field: a whole percentage, brought into the slider's
    // range, becomes the zoom; anything else leaves the zoom as it is. The
    // field then shows the zoom in force.
    void zoomTextEntered();
    void fitToWindow();
    void setLockFieldsButton(QAbstractButton* button);
    void changeLockMode();
    // Keeps the lock button level with the scroll view's left edge.
    void canvasBoundsDidChange();

    // ---- Palette (TRDocumentViewPalette.cpp)
    void showButtonPalette() override;
    void hideButtonPalette() override;
    void updateButtonPalette() override;
    QWidget* buttonPalette() const { return _buttonView; }
    bool buttonPaletteShown() const;
    QToolButton* paletteButton(int number) const;
    // Sets the menu's checks for the single selected item; nullptr for a tag without a menu.
    QMenu* prepareMenuForButtonTag(int tag);
    void menuButtonClicked(QToolButton* button);
    QMenu* styleMenu() const { return _styleMenu; }
    QMenu* fontMenu() const { return _fontMenu; }
    QMenu* sizeMenu() const { return _sizeMenu; }
    void menuChoiceChangeFont(QAction* item);
    TextAttributes convertAttributes(const TextAttributes& attributes) const;

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Tracking { None, Swallow, Knob, Move, Band };

    fnd::UndoManager* undo() const;
    void beginGesture();
    void endGesture();
    void mouseDown(QMouseEvent* event, fnd::Point point, int clickCount);
    void mouseDragged(fnd::Point point);
    void mouseUp(fnd::Point point);
    void selectAndTrackMouse(QMouseEvent* event, fnd::Point point, const std::shared_ptr<TRLabelItem>& hit);
    void runHotSpot(const std::shared_ptr<TRLabelItem>& item, bool& pressEnded);
    void bandTo(fnd::Point point);
    void clearBand();
    void resetCascadeDelta() { _pasteCascadeDelta = {TRDefaultPasteCascadeDelta, TRDefaultPasteCascadeDelta}; }
    void invalidateCanvasRect(const fnd::Rect& rect);
    bool drawsSelected(const TRLabelItem* item) const;
    QPainterPath outlinePath() const;
    void openInspector(const std::shared_ptr<TRLabelItem>& item);
    void focusOnceTheSheetHasGone();
    void alignSelection(const QString& actionName, float (*compared)(const fnd::Rect&),
                        fnd::Rect (*aligned)(const fnd::Rect& item, const fnd::Rect& reference));
    template <class F> void performOnTextItems(F f);
    TRTextItem* firstSelectedEditableTextItem() const;
    void buildPalette();
    void watchEnclosingViews();

    TRDocument* _document = nullptr;
    float _scale = 1.0f;
    QPainter* _painter = nullptr;

    QWidget* _buttonView = nullptr;
    QToolButton* _infoButton = nullptr;
    QToolButton* _fontButton = nullptr;
    QToolButton* _styleButton = nullptr;
    QToolButton* _sizeButton = nullptr;
    QMenu* _styleMenu = nullptr;
    QMenu* _fontMenu = nullptr;
    QMenu* _sizeMenu = nullptr;
    QPointer<QSlider> _zoomSlider;
    QPointer<QLineEdit> _zoomText;
    QPointer<QAbstractButton> _lockFieldsButton;
    QSize _buttonViewSize;

    TRLabelItemList _selectedLabelItems;
    fnd::Rect _rubberbandRect;
    TRLabelItemList _rubberbandLabelItems;
    // Shared, so that an item leaving the label mid-edit is still whole
    // when its editing ends.
    std::shared_ptr<TRLabelItem> _editingLabelItem;
    QPointer<QWidget> _editorView;
    QString _newFontFamily;
    int _newFontSize = 0;
    int _pasteboardChangeCount = -1;
    int _pasteCascadeNumber = 0;
    fnd::Point _pasteCascadeDelta{TRDefaultPasteCascadeDelta, TRDefaultPasteCascadeDelta};
    QTimer* _unhideKnobsTimer = nullptr;
    struct {
        bool rubberbandIsDeselecting = false;
        bool knobsHidden = false;
    } _docViewFlags;

    // The gesture in progress, from press to release.
    Tracking _tracking = Tracking::None;
    bool _gestureOpen = false;
    std::shared_ptr<TRLabelItem> _trackedItem;
    int _trackedKnob = 0;
    fnd::Point _trackLast;
    fnd::Point _trackStart;
    bool _moveStarted = false;
    bool _moved = false;
    bool _updatingPalette = false;
    std::uint64_t _documentObserver = 0;
    bool _aligningLockButton = false;
    QPointer<QWidget> _watchedClipView;
    QPointer<QWidget> _watchedScrollView;
};
