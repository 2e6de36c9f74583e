#pragma once
// The application's side of the image item: the open panel, the camera sheet
// on the view's window, the clipboard, and whether a camera can be opened.

#include "TRImageItem.h"

#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

class TRImageItemShellServices : public TRImageItemServices {
public:
    // Runs modally and answers the chosen file, or nullopt on Cancel; tests replace it.
    using OpenPanel = std::function<std::optional<QString>(QWidget* parent, const QStringList& fileTypes)>;

    explicit TRImageItemShellServices(OpenPanel openPanel = {});

    // Makes one instance the image items' services for the rest of the run.
    static void install();

    bool hasCamera() override;
    std::optional<QString> runOpenPanel(TRView& view, const QStringList& fileTypes) override;
    void runCameraSheet(TRView& view, std::function<void(int returnCode, const QImage& image)> didEnd) override;
    QImage pasteboardImage() override;

private:
    OpenPanel _openPanel;
};
