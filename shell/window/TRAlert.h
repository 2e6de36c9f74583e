// Alerts on the document window: a message as the title, an explanation shown
// exactly as it stands (plain text, never markup, never a format), and one or
// more buttons. They go through a presenter, so tests can take them without
// anything blocking; the default one shows a TRAlertDialog, as a sheet on the
// window or application-modal, one at a time (a later alert waits until the
// one on screen is answered), and never waits in a nested event loop.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;

struct TRAlert {
    QString message;
    QString informativeText;
    QStringList buttons; // left to right
    int defaultButton = 0;
    int cancelButton = 0;  // what Escape and the close box press
};

class TRAlertPresenter {
public:
    virtual ~TRAlertPresenter() = default;
    // As a sheet on window when asSheet, else application-modal. didEnd gets
    // the index of the button pressed, once; it may be empty.
    virtual void present(QWidget* window, bool asSheet, const TRAlert& alert, std::function<void(int button)> didEnd) = 0;

    static TRAlertPresenter& shared();
    // Null puts the dialog presenter back.
    static void setShared(TRAlertPresenter* presenter);
};

// Whether a sheet or another modal window hangs on the window now.
bool TRWindowHasSheet(const QWidget* window);
// Whether the widget is such a modal window (shown or not): a sheet, an
// alert or a panel on the window, or application-modal.
bool TRIsSheetOfWindow(const QWidget* sheet, const QWidget* window);

// The alert as a dialog: bold message, its text below, the buttons at the right.
class TRAlertDialog : public QDialog {
    Q_OBJECT
public:
    TRAlertDialog(QWidget* parent, const TRAlert& alert);
    QLabel* messageLabel() const { return _message; }
    QLabel* informativeLabel() const { return _informative; }
    // The index of the button that ended the dialog (the cancel button for Escape).
    int pressedButton() const { return _pressed; }

protected:
    void reject() override;

private:
    QLabel* _message = nullptr;
    QLabel* _informative = nullptr;
    int _pressed = -1;
    int _cancel = 0;
};
