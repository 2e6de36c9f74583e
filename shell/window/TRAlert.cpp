#include "TRAlert.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <deque>

namespace {

// One alert on screen at a time: a report that comes while another is up
// waits for it, so none is shown on top of (and hidden by) another.
class DialogPresenter : public TRAlertPresenter {
public:
    void present(QWidget* window, bool asSheet, const TRAlert& alert, std::function<void(int)> didEnd) override
    {
        _waiting.push_back({window, window != nullptr, asSheet, alert, std::move(didEnd)});
        if (!_showing)
            showNext();
    }

private:
    struct Waiting {
        QPointer<QWidget> window;
        bool hadWindow;
        bool asSheet;
        TRAlert alert;
        std::function<void(int)> didEnd;
    };

    void showNext()
    {
        while (!_showing && !_waiting.empty()) {
            Waiting next = std::move(_waiting.front());
            _waiting.pop_front();
            // Its window went meanwhile: a sheet has nothing to hang on, and an
            // answer would go to what is gone.
            if (next.hadWindow && !next.window && (next.asSheet || next.didEnd))
                continue;
            show(next);
        }
    }

    void show(Waiting& next)
    {
        auto* dialog = new TRAlertDialog(next.asSheet ? next.window.data() : nullptr, next.alert);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(next.asSheet ? Qt::WindowModal : Qt::ApplicationModal);
        _showing = dialog;
        QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, didEnd = std::move(next.didEnd)](int) {
            _showing = nullptr;
            if (didEnd)
                didEnd(dialog->pressedButton());
            showNext();
        });
        // Taken down with its window, unanswered: the next one may show.
        QObject::connect(dialog, &QObject::destroyed, qApp, [this](QObject* gone) {
            if (_showing && _showing != gone)
                return;
            _showing = nullptr;
            QTimer::singleShot(0, qApp, [this] { showNext(); });
        });
        dialog->show();
    }

    std::deque<Waiting> _waiting;
    QPointer<QObject> _showing; // plain object: it is asked while the dialog is being destroyed
};

DialogPresenter gDialogPresenter;
TRAlertPresenter* gPresenter = &gDialogPresenter;

} // namespace

TRAlertPresenter& TRAlertPresenter::shared()
{
    return *gPresenter;
}

void TRAlertPresenter::setShared(TRAlertPresenter* presenter)
{
    gPresenter = presenter ? presenter : &gDialogPresenter;
}

bool TRIsSheetOfWindow(const QWidget* sheet, const QWidget* window)
{
    if (!sheet || !window || sheet == window || !sheet->isWindow() || sheet->windowModality() == Qt::NonModal)
        return false;
    if (sheet->windowModality() == Qt::ApplicationModal)
        return true;
    for (QWidget* p = sheet->parentWidget(); p; p = p->parentWidget())
        if (p->window() == window)
            return true;
    return false;
}

bool TRWindowHasSheet(const QWidget* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && TRIsSheetOfWindow(w, window))
            return true;
    return false;
}

TRAlertDialog::TRAlertDialog(QWidget* parent, const TRAlert& alert)
    : QDialog(parent)
    , _cancel(alert.cancelButton)
{
    setWindowTitle(QCoreApplication::applicationName());
    auto* icon = new QLabel;
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);

    auto plain = [](const QString& text) {
        auto* label = new QLabel;
        // Messages carry what users and files typed: never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    _message = plain(alert.message);
    QFont bold = _message->font();
    bold.setBold(true);
    _message->setFont(bold);
    _informative = plain(alert.informativeText);
    // Hidden only: showing a label before it has a parent makes it a window of its own.
    if (alert.informativeText.isEmpty())
        _informative->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < alert.buttons.size(); ++i) {
        auto* button = new QPushButton(alert.buttons[i]);
        button->setAutoDefault(false);
        button->setDefault(i == alert.defaultButton);
        connect(button, &QPushButton::clicked, this, [this, i] {
            _pressed = i;
            accept();
        });
        buttons->addWidget(button);
    }

    auto* text = new QVBoxLayout;
    text->addWidget(_message);
    text->addWidget(_informative);
    text->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(icon);
    body->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    _message->setMinimumWidth(340);
    _message->setMaximumWidth(420);
    _informative->setMaximumWidth(420);
}

void TRAlertDialog::reject()
{
    _pressed = _cancel;
    QDialog::reject();
}
