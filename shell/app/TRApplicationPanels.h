// The panels and outside services the application controller uses: the open
// panel, the question before an edited label is closed, and the opener of
// help and web pages. Behind an interface so that tests answer them without
// blocking; the standard set runs Qt's dialogs and desktop services.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QWidget;

class TRApplicationPanels {
public:
    enum class SaveAnswer { Save, DontSave, Cancel };

    virtual ~TRApplicationPanels() = default;
    // The chosen file, or nullopt on Cancel. Extensions without the dot;
    // the panel starts in the folder.
    virtual std::optional<QString> runOpenPanel(QWidget* window, const QStringList& extensions, const QString& folder) = 0;
    // Asked before an edited document is closed or replaced.
    virtual SaveAnswer askToSaveChanges(QWidget* window, const QString& displayName) = 0;
    // False when nothing could open it.
    virtual bool openURL(const QUrl& url) = 0;

    static std::unique_ptr<TRApplicationPanels> makeStandard();
};
