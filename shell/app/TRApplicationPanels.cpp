/*
 * Puts the application controller's questions to the user through Qt: a file dialog filtered by
 * extension, a blocking three-way message box and the desktop's URL opener. The implementing class
 * is local to this file, so makeStandard is the way to get one. No state is kept between calls,
 * and backing out of a dialog comes back as nullopt or Cancel.
 */
#include "TRApplicationPanels.h"

#include "LocalizedStrings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

class StandardPanels final : public TRApplicationPanels {
public:
    std::optional<QString> runOpenPanel(QWidget* window, const QStringList& extensions, const QString& folder) override
    {
        QStringList patterns;
        // Extensions a and b end up as "(*.a *.b)" after the label, the space-separated form Qt
        // parses.
        for (const QString& extension : extensions)
            patterns << QStringLiteral("*.") + extension;
        QString filter = fnd::localizedString("Localizable", "Labels and templates") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        QString path = QFileDialog::getOpenFileName(window, fnd::localizedString("Localizable", "Open"), folder, filter);
        // Qt reports Cancel as an empty string.
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }

    SaveAnswer askToSaveChanges(QWidget* window, const QString& displayName) override
    {
        QMessageBox box(window);
        box.setIcon(QMessageBox::Warning);
        // Qt's default is to guess the format; plain text keeps tags in a document name from being
        // rendered as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(fnd::localizedString("Localizable", "Do you want to save the changes you made in the document \"%1\"?").arg(displayName));
        box.setInformativeText(fnd::localizedString("Localizable", "Your changes will be lost if you don't save them."));
        QPushButton* save = box.addButton(fnd::localizedString("Localizable", "Save"), QMessageBox::AcceptRole);
        QPushButton* dontSave = box.addButton(fnd::localizedString("Localizable", "Don't Save"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(fnd::localizedString("Localizable", "Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        if (box.clickedButton() == save)
            return SaveAnswer::Save;
        if (box.clickedButton() == dontSave)
            return SaveAnswer::DontSave;
        // Escape lands here too, so changes are given up only by an explicit click on Don't Save.
        return SaveAnswer::Cancel;
    }

    bool openURL(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

} // namespace

std::unique_ptr<TRApplicationPanels> TRApplicationPanels::makeStandard()
{
    return std::make_unique<StandardPanels>();
}
