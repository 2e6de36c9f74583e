// The frame and image inspectors: a frame's line, style and edges; an
// image's picture (from a file, the clipboard or the camera), its scaling
// and the brightness and contrast of its printed look. A picture brought in
// goes to the copy first and reaches the item only on OK.
#pragma once

#include "TREditItemWindowController.h"

#include <QImage>

#include <memory>

class TRImage;
namespace Ui {
class TRFrameItem;
class TRImageItem;
}

class TREditFrameItemController final : public TREditItemWindowController {
public:
    TREditFrameItemController();
    ~TREditFrameItemController() override;
    void getSettingsFromItem(TRLabelItem& item) override;
    void applySettingsToItem(TRLabelItem& item) override;

private:
    std::unique_ptr<Ui::TRFrameItem> _ui;
};

class TREditImageItemController final : public TREditItemWindowController {
public:
    TREditImageItemController();
    ~TREditImageItemController() override;
    void getSettingsFromItem(TRLabelItem& item) override;
    void applySettingsToItem(TRLabelItem& item) override;
    void controlTextDidChange(QObject* field) override;
    void cameraSheetDidEnd(int returnCode, const QImage& image);

protected:
    void itemAction(QObject* sender) override;

private:
    void importImage();
    void updateImportButton();
    void updateOKForPercent();

    std::unique_ptr<Ui::TRImageItem> _ui;
    float _brightnessValue = 1.0f; // exact values; a slider's steps would round them
    float _contrastValue = 1.0f;
    std::shared_ptr<TRImage> _image;
    bool _readingSettings = false;
};
