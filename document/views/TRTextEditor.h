// The in-place text editor of text items: a text editor showing the item's
// own QTextDocument inside a small carrier view on the canvas. One shared
// editor serves all editing; an item edited while it is busy gets its own.
#pragma once

#include "TRGuardedTextEdit.h"
#include "TRTextItem.h"

#include <QGraphicsView>
#include <QTextEdit>
#include <QWidget>

// The editor view.
class TRTextView : public TRGuardedPaste<QTextEdit> {
    Q_OBJECT
public:
    explicit TRTextView(QWidget* parent = nullptr);
    // An alignment change reaches every paragraph: when the converted
    // attributes of the first character carry another paragraph style, they
    // replace the attributes of the whole text; else each run of the
    // selection converts its own attributes.
    void changeAttributes(const std::function<TextAttributes(const TextAttributes&)>& convert);
    void changeFont(const std::function<QFont(const QFont&)>& convert);
    void underline();
    // The line padding kept clear at both ends, as the drawn text has it.
    void setLinePadding(int padding) { setViewportMargins(padding, 0, padding, 0); }
};

// The carrier of the editor on the canvas: it shows the editor at the
// canvas's zoom divided by the text's shrink scale, clipped to the text bounds.
class TRFlippedView : public QGraphicsView {
    Q_OBJECT
public:
    explicit TRFlippedView(QWidget* parent = nullptr);
    // The editor's zoom (ScaleCategory on the editor): 100 shows one
    // container unit as one canvas unit.
    void resetScaling() { setScalePercent(100); }
    void setScalePercent(double percent);
    double scalePercent() const { return _percent; }
    void setCanvasScale(double scale);

private:
    void applyTransform();
    double _percent = 100;
    double _canvasScale = 1;
};

// Installs the shared editor as the text items' editing service (once).
void TRInstallTextEditor();
// The editor an item is being edited with, or none (for tests and the canvas).
TRTextView* TRTextEditorFor(const TRTextItem& item);
