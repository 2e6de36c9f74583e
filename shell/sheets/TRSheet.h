#pragma once
// What every sheet controller holds: its dialog and the form laid out in it,
// made together and ended together. A window that takes the sheet down with
// it leaves no form behind, so the next make() starts both afresh. Declared
// last among a controller's members, the sheet goes first as it ends, while
// the rest of the controller its widgets call back into is still there.

#include <QDialog>
#include <QPointer>

#include <memory>

template <class Form, class Dialog = QDialog>
class TRSheet {
public:
    TRSheet() = default;
    TRSheet(const TRSheet&) = delete;
    TRSheet& operator=(const TRSheet&) = delete;
    ~TRSheet() { delete _dialog.data(); }

    // A new dialog (of the kind Made) named name, the form laid out in it.
    template <class Made = Dialog>
    Form& make(const QString& name = {}, QWidget* parent = nullptr, Qt::WindowFlags flags = {})
    {
        delete _dialog.data();
        _dialog = new Made(parent, flags);
        _form = std::make_unique<Form>();
        _form->setupUi(_dialog);
        if (!name.isEmpty())
            _dialog->setObjectName(name);
        // Whoever hears of the end next finds neither.
        QObject::connect(_dialog.data(), &QObject::destroyed, [this] {
            _dialog.clear();
            _form.reset();
        });
        return *_form;
    }

    Dialog* dialog() const { return _dialog; }
    // Null until made, and again once the dialog has gone.
    Form* form() const { return _form.get(); }
    Form* operator->() const { return _form.get(); }
    explicit operator bool() const { return _form != nullptr; }

private:
    QPointer<Dialog> _dialog;
    std::unique_ptr<Form> _form;
};
