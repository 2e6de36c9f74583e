#include "TRAlert.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

class DialogPresenter : public TRAlertPresenter {
public:
    void present(QWidget* window, bool asSheet, const TRAlert& alert, std::function<void(int)> didEnd) override
    {
        auto* dialog = new TRAlertDialog(asSheet ? window : nullptr, alert);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(asSheet ? Qt::WindowModal : Qt::ApplicationModal);
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, didEnd = std::move(didEnd)](int) {
            if (didEnd)
                didEnd(dialog->pressedButton());
        });
        dialog->show();
    }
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

bool TRWindowHasSheet(const QWidget* window)
{
    if (!window)
        return false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible() || w->windowModality() == Qt::NonModal)
            continue;
        if (w->windowModality() == Qt::ApplicationModal)
            return true;
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (p->window() == window)
                return true;
    }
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
