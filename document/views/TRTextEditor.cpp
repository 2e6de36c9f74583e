/*
 * Edits a text item in place: a rich-text editor inside a graphics view is laid over the item on
 * the canvas and works directly on the item's own document. Starting a session snapshots the
 * contents, attaches the document and refits the editor after each change; ending it detaches the
 * document, records an undo step if the text differs and stores its font as the default. One
 * editor is kept and lent out again, while overlapping sessions get temporary ones. Font and
 * attribute changes made through the service go to the kept editor.
 */
#include "TRTextEditor.h"

#include "GeometryQt.h"
#include "TRLabelView.h"
#include "UndoManager.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Absent fonts and colours stay unset in the result: merging it leaves the text's own values,
// while setCharFormat replaces the whole format and loses them. Underline is set after the font
// because FontPropertiesAll also writes the font's underline.
QTextCharFormat formatFor(const TextAttributes& a)
{
    QTextCharFormat f;
    if (a.font)
        f.setFont(*a.font, QTextCharFormat::FontPropertiesAll);
    f.setFontUnderline(a.underline != 0);
    if (a.color)
        f.setForeground(*a.color);
    return f;
}

// No value means the paragraph never had an alignment set, which callers tell apart from an
// explicit left. Justified text reads as left.
std::optional<int> blockAlignment(const QTextBlockFormat& bf)
{
    if (!bf.hasProperty(QTextFormat::BlockAlignment))
        return std::nullopt;
    return bf.alignment() & Qt::AlignRight ? TRTextAlignmentRight
           : bf.alignment() & Qt::AlignHCenter ? TRTextAlignmentCenter
                                               : TRTextAlignmentLeft;
}

// Reaches every paragraph the cursor's selection touches. An absent alignment is written as an
// explicit left, so blockAlignment no longer reports none afterwards.
void applyAlignment(QTextCursor& c, std::optional<int> a)
{
    QTextBlockFormat bf;
    bf.setAlignment(!a ? Qt::AlignLeft : *a == TRTextAlignmentRight ? Qt::AlignRight
                                     : *a == TRTextAlignmentCenter ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft);
    c.mergeBlockFormat(bf);
}

// A cursor's character format is that of the character before it, so callers who want a given
// character place the cursor just after it.
TextAttributes attributesAt(const QTextCursor& at)
{
    TextAttributes a;
    const QTextCharFormat f = at.charFormat();
    a.font = f.font();
    a.underline = f.fontUnderline() ? 1 : 0;
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        a.color = f.foreground().color();
    a.alignment = blockAlignment(at.blockFormat());
    return a;
}

// Each run of the selection converts its own attributes: a size change
// keeps every run's family and style.
void convertEachRun(QTextDocument* doc, const QTextCursor& selection,
                    const std::function<TextAttributes(const TextAttributes&)>& convert)
{
    const int start = selection.selectionStart(), end = selection.selectionEnd();
    struct Piece {
        int from, to;
        TextAttributes attributes;
    };
    // Runs are collected before any is changed, because formatting can split or join the fragments
    // being walked. A selection from 3 to 10 over fragments 0 to 5 and 5 to 12 gives pieces 3 to 5
    // and 5 to 10.
    std::vector<Piece> pieces;
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from >= to)
                continue;
            QTextCursor at(doc);
            at.setPosition(from + 1);
            pieces.push_back({from, to, attributesAt(at)});
        }
    }
    QTextCursor edit(doc);
    // One edit block makes all runs a single step in the document's undo stack and holds back
    // contentsChanged until the end, so the editor is refitted once.
    edit.beginEditBlock();
    for (const Piece& piece : pieces) {
        const TextAttributes runConverted = convert(piece.attributes);
        edit.setPosition(piece.from);
        edit.setPosition(piece.to, QTextCursor::KeepAnchor);
        edit.setCharFormat(formatFor(runConverted));
        // Writing an unchanged alignment would give an explicit left to paragraphs that have none.
        if (runConverted.alignment != piece.attributes.alignment)
            applyAlignment(edit, runConverted.alignment);
    }
    edit.endEditBlock();
}

struct Editor {
    std::unique_ptr<TRFlippedView> host;
    // Owned by the host's scene once embedded there, so it goes when the host goes. It is created
    // without a parent because a scene embeds top-level widgets only.
    TRTextView* text = nullptr;
    QTextDocument placeholder; // shown while no item is attached
};

std::unique_ptr<Editor> newEditor()
{
    auto e = std::make_unique<Editor>();
    e->host = std::make_unique<TRFlippedView>();
    e->host->setGeometry(0, 0, 100, 100);
    e->text = new TRTextView;
    e->text->setGeometry(0, 0, 100, 100);
    e->text->setFrameStyle(QFrame::NoFrame);
    QPalette clear = e->text->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    clear.setColor(QPalette::Window, Qt::transparent);
    e->text->setPalette(clear);
    e->text->viewport()->setAutoFillBackground(false);
    e->text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e->text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e->text->setUndoRedoEnabled(true);
    e->text->setDocument(&e->placeholder);
    e->host->scene()->addWidget(e->text);
    return e;
}

class TextEditing : public TRTextEditorService {
public:
    void startEditing(TRTextItem& item, QMouseEvent* event, TRView& view) override;
    void endEditing(TRTextItem& item, TRView& view) override;
    void viewDidChangeScale(TRTextItem& item) override;
    qsizetype selectionStart(const TRTextItem& item) const override
    {
        const Session* s = find(item);
        return s ? s->editor->text->textCursor().selectionStart() : 0;
    }
    bool sharedEditorInUse() const override { return _sharedInUse; }
    void changeFont(const std::function<QFont(const QFont&)>& convert) override
    {
        if (_shared)
            _shared->text->changeFont(convert);
    }
    void changeAttributes(const std::function<TextAttributes(const TextAttributes&)>& convert) override
    {
        if (_shared)
            _shared->text->changeAttributes(convert);
    }
    void underline() override
    {
        if (_shared)
            _shared->text->underline();
    }

    // The editor pointer leads either to the kept editor or to the session's own. The item and
    // view are borrowed and must outlive the session, which ends in endEditing.
    struct Session {
        TRTextItem* item = nullptr;
        TRView* view = nullptr;
        Editor* editor = nullptr;
        std::unique_ptr<Editor> own; // a second editor, freed at the end
        std::unique_ptr<TextStorage> before;
        QMetaObject::Connection changes;
    };
    const Session* find(const TRTextItem& item) const
    {
        for (const auto& s : _sessions)
            if (s->item == &item)
                return s.get();
        return nullptr;
    }

private:
    void fitEditor(Session& s);

    std::unique_ptr<Editor> _shared;
    bool _sharedInUse = false;
    // Held by pointer so that a session keeps its address when the vector grows; the
    // contentsChanged handler holds a reference to it.
    std::vector<std::unique_ptr<Session>> _sessions;
};

// Kept for the rest of the run: its widgets must not be torn down after
// the application object has gone.
TextEditing& editing()
{
    static TextEditing* service = new TextEditing;
    return *service;
}

// A label view also subtracts its bounds origin; for another kind of view only the scale is known,
// so its origin is taken as 0.
QRectF pixelsFor(TRView& view, const fnd::Rect& r)
{
    if (auto* label = dynamic_cast<TRLabelView*>(&view))
        return label->toWidget(r);
    const qreal s = view.scale();
    return QRectF(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

} // namespace

void TextEditing::fitEditor(Session& s)
{
    // The editor sits where the drawn text would, in the text's container
    // units; the carrier scales it to the canvas and clips it to the box.
    TRTextItem& item = *s.item;
    textlayout::Container c;
    const float scale = textlayout::configureContainer(item.contents(), c, item.textBounds(), item.formatting());
    textlayout::layOut(item.contents(), c);
    const fnd::Rect r = textlayout::adjustedBounds(item.contents(), c, scale, true, item.textBounds(),
                                                   item.formatting(), item.alignment());
    TRTextView* text = s.editor->text;
    TRFlippedView& host = *s.editor->host;
    const QTextCursor keep = text->textCursor();
    host.resetScaling();
    host.setCanvasScale(s.view->scale());
    // Undoes the container's scale within the canvas zoom. With a container scale of 2 and a
    // canvas scale of 1.5 the transform is 1.5 * 50 / 100 = 0.75; a box 100 points wide is 200
    // scene units below and shows as 150 pixels, the same as 100 points at 1.5.
    host.setScalePercent(100.0 / double(scale));
    const fnd::Rect tb = item.textBounds();
    host.setSceneRect(0, 0, double(tb.size.width) * scale, double(tb.size.height) * scale);
    text->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // The padding on both sides is left out of the wrapping width; the lower limit keeps a very
    // narrow container from giving a negative one.
    text->setLineWrapColumnOrWidth(int(std::max(0.0f, c.width - 2 * textlayout::kLineFragmentPadding)));
    text->setLinePadding(int(textlayout::kLineFragmentPadding));
    const float width = std::min(r.size.width, 1.0e6f), height = std::min(r.size.height, 1.0e6f);
    if (auto* proxy = text->graphicsProxyWidget())
        proxy->setGeometry(QRectF(r.origin.x, r.origin.y, width, height));
    text->setTextCursor(keep);
    host.viewport()->update();
}

void TextEditing::viewDidChangeScale(TRTextItem& item)
{
    for (const auto& s : _sessions) {
        if (s->item == &item) {
            // The host has to cover the item's new pixel box as well as take the new zoom. An item
            // without a session is left alone.
            s->editor->host->setGeometry(pixelsFor(*s->view, item.textBounds()).toAlignedRect());
            fitEditor(*s);
        }
    }
}

void TextEditing::startEditing(TRTextItem& item, QMouseEvent* event, TRView& view)
{
    // An item has at most one session, whatever the view; a second start does nothing and its
    // click is not passed on.
    if (find(item))
        return;
    auto session = std::make_unique<Session>();
    session->item = &item;
    session->view = &view;
    if (!_sharedInUse) {
        if (!_shared)
            _shared = newEditor();
        _sharedInUse = true;
        session->editor = _shared.get();
    } else {
        session->own = newEditor();
        session->editor = session->own.get();
    }
    // Taken before the editor can change anything: endEditing compares the contents with this copy
    // and registers it as the state to return to.
    session->before = std::make_unique<TextStorage>(item.contents());
    Editor& e = *session->editor;
    QWidget* canvas = dynamic_cast<QWidget*>(&view);
    e.host->setParent(canvas);
    e.host->setGeometry(pixelsFor(view, item.textBounds()).toAlignedRect());
    QTextDocument* doc = item.contents().document();
    e.text->setDocument(doc);
    // Typing can be undone through the document's own stack during the session. Switching this off
    // in endEditing clears that stack, leaving the item's undo manager to hold the edit.
    doc->setUndoRedoEnabled(true);
    Session& s = *session;
    fitEditor(s);
    // The captured reference stays valid when the session pointer moves into the list, and
    // endEditing disconnects before the session is destroyed.
    session->changes = QObject::connect(doc, &QTextDocument::contentsChanged, e.text, [this, &s] { fitEditor(s); });
    e.host->show();
    if (auto* label = dynamic_cast<TRLabelView*>(&view))
        label->setEditingLabelItem(&item, e.host.get());
    // Started without a mouse event, the edit begins with all text selected, ready to be typed
    // over. A plain click replayed below puts a caret there instead.
    e.text->selectAll();
    item.setBeingEdited(true);
    _sessions.push_back(std::move(session));
    item.didChange();
    e.host->setFocus();
    e.text->setFocus();
    if (event) {
        // Canvas -> carrier -> scene -> editor -> its viewport.
        const QPointF inHost = event->position() - QPointF(e.host->pos());
        QPointF inEditor = e.host->mapToScene(inHost.toPoint());
        if (auto* proxy = e.text->graphicsProxyWidget())
            inEditor = proxy->mapFromScene(inEditor);
        // The press goes to the viewport, where a scroll area receives its mouse input, and so
        // needs viewport coordinates.
        QMouseEvent press(QEvent::MouseButtonPress, e.text->viewport()->mapFrom(e.text, inEditor),
                          event->scenePosition(), event->globalPosition(), event->button(), event->buttons(),
                          event->modifiers());
        QApplication::sendEvent(e.text->viewport(), &press);
    }
}

void TextEditing::endEditing(TRTextItem& item, TRView& view)
{
    auto it = std::find_if(_sessions.begin(), _sessions.end(),
                           [&](const auto& s) { return s->item == &item && s->view == &view; });
    if (it == _sessions.end())
        return;
    auto* label = dynamic_cast<TRLabelView*>(&view);
    // While the view names another item as the one being edited, the session is left as it is.
    if (label && label->editingLabelItem() && label->editingLabelItem() != &item)
        return;
    // Taken out of the list first, so that a nested call caused by hiding the host or notifying
    // the item finds no session and returns.
    std::unique_ptr<Session> s = std::move(*it);
    _sessions.erase(it);
    QObject::disconnect(s->changes);
    Editor& e = *s->editor;
    QTextDocument* doc = item.contents().document();
    // The item's document is let go before the editor can be destroyed or lent to another item.
    e.text->setDocument(&e.placeholder);
    doc->setUndoRedoEnabled(false);
    e.host->hide();
    // A parent deletes its children, and the host is already owned by the editor struct; leaving
    // the canvas keeps it from being deleted along with it.
    e.host->setParent(nullptr);
    // A temporary editor is destroyed here, so the reference to it must not be used below. The
    // kept one is only marked free for the next session.
    if (s->own)
        s->own.reset();
    else
        _sharedInUse = false;
    item.setBeingEdited(false);
    if (label)
        label->setEditingLabelItem(nullptr, nullptr);
    item.didChange();
    // The whole edit is one undo step back to the text from before.
    if (!(item.contents() == *s->before)) {
        // Without an undo manager the edit stays but cannot be taken back. Unchanged text adds no
        // step.
        if (fnd::UndoManager* undo = item.undoManager()) {
            undo->beginUndoGrouping();
            item.registerContentsUndo(*s->before);
            undo->endUndoGrouping();
        }
    }
    // The font of the finished text is stored under the item's own keys. Text left empty does not
    // overwrite the stored values.
    if (!item.contents().isEmpty()) {
        if (const auto f = item.font()) {
            fnd::UserDefaults::standard().setString(item.keyForItem(kItemDefaultFont), f->family());
            fnd::UserDefaults::standard().setInteger(item.keyForItem(kItemDefaultFontTraits),
                                                     fontTraits(*f));
        }
    }
}

TRFlippedView::TRFlippedView(QWidget* parent)
    : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A graphics view centres a scene smaller than itself by default; the fitted geometry counts
    // on the scene's origin being in the top left corner.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(Qt::NoBrush);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; border: none; }"));
}

void TRFlippedView::setScalePercent(double percent)
{
    _percent = percent;
    applyTransform();
}

void TRFlippedView::setCanvasScale(double scale)
{
    _canvasScale = scale;
    applyTransform();
}

// The two factors are stored apart so that each can be set alone. The transform is replaced, not
// multiplied on, so repeated fitting does not add up.
void TRFlippedView::applyTransform()
{
    const double z = _canvasScale * _percent / 100.0;
    setTransform(QTransform::fromScale(z, z));
}

TRTextView::TRTextView(QWidget* parent)
    : TRGuardedPaste<QTextEdit>(parent)
{
}

// Converts the one font found at the cursor and merges the result over the whole selection, so
// mixed fonts become one; changeAttributes treats each run by itself. Colour is not part of the
// merged format and survives.
void TRTextView::changeFont(const std::function<QFont(const QFont&)>& convert)
{
    QTextCursor c = textCursor();
    QTextCharFormat f;
    f.setFont(convert(c.charFormat().font()), QTextCharFormat::FontPropertiesAll);
    c.mergeCharFormat(f);
    // textCursor returns a copy, so the changed cursor has to be handed back. Without a selection
    // this carries the format over to the text typed next.
    setTextCursor(c);
}

void TRTextView::underline()
{
    QTextCursor c = textCursor();
    QTextCharFormat f;
    // The state at the cursor decides for the whole selection: mixed text becomes uniformly
    // underlined or uniformly plain.
    f.setFontUnderline(!c.charFormat().fontUnderline());
    c.mergeCharFormat(f);
    setTextCursor(c);
}

void TRTextView::changeAttributes(const std::function<TextAttributes(const TextAttributes&)>& convert)
{
    QTextDocument* doc = document();
    QTextCursor selection = textCursor();
    // Empty text has no first character to read, so the format at the cursor stands in, and the
    // alignment is written even if unchanged.
    if (doc->isEmpty()) {
        const TextAttributes a = convert(attributesAt(selection));
        selection.mergeCharFormat(formatFor(a));
        applyAlignment(selection, a.alignment);
        setTextCursor(selection);
        return;
    }
    QTextCursor first(doc);
    first.setPosition(1);
    const TextAttributes original = attributesAt(first);
    // A trial on the first character shows whether the alignment changes. The conversion may then
    // run again for the caret or for each run, so it must give the same answer for the same input.
    const TextAttributes converted = convert(original);
    // A changed paragraph style reaches every paragraph. A text without one
    // keeps none, which is no change: it must not cost the runs their faces.
    if (original.alignment != converted.alignment) {
        QTextCursor whole = selection;
        whole.select(QTextCursor::Document);
        // With a new alignment the whole text takes the first character's converted attributes in
        // place of each run's own, whatever is selected.
        whole.setCharFormat(formatFor(converted));
        applyAlignment(whole, converted.alignment);
        setTextCursor(selection);
        return;
    }
    if (!selection.hasSelection()) {
        // With only a caret, existing text stays as it is and the format applies to what is typed
        // next.
        setCurrentCharFormat(formatFor(convert(attributesAt(selection))));
        return;
    }
    convertEachRun(doc, selection, convert);
    setTextCursor(selection);
}

void TRInstallTextEditor()
{
    // The first service set stays, so repeated calls change nothing.
    if (!TRTextEditorService::shared())
        TRTextEditorService::setShared(&editing());
}

// Gives the editor of the item's running session, kept or temporary, and null when the item is not
// being edited. The pointer to a temporary editor is good only until endEditing.
TRTextView* TRTextEditorFor(const TRTextItem& item)
{
    const auto* s = editing().find(item);
    return s ? s->editor->text : nullptr;
}
