// Shared pieces of the document tests (which run under the GUI test main):
// private settings, a view at a given zoom and a window controller that records.
#pragma once

#include "DocumentBase.h"
#include "TRLabelItem.h"
#include "TRView.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace fnd {
inline void PrintTo(const Rect& r, std::ostream* os) { *os << toString(r); }
inline void PrintTo(const Size& s, std::ostream* os) { *os << toString(s); }
inline void PrintTo(const Point& p, std::ostream* os) { *os << toString(p); }
} // namespace fnd

class TestView : public TRView {
public:
    explicit TestView(float scale = 1.0f, QPainter* painter = nullptr) : _scale(scale), _painter(painter) {}
    float scale() const override { return _scale; }
    QPainter* painter() const override { return _painter; }
    fnd::Rect centerScanRect(const fnd::Rect& r) const override
    {
        // Whole device pixels at this zoom.
        auto px = [this](float v) { return std::round(v * _scale) / _scale; };
        return fnd::makeRect(px(r.origin.x), px(r.origin.y), px(r.size.width), px(r.size.height));
    }
    bool isBeingPrinted() const override { return false; }
    int DPIResolution() const override { return 72; }
    TREditMode labelDocumentEditMode() const override { return TREditModeNormal; }
    bool shouldAntiAlias() const override { return false; }

private:
    float _scale;
    QPainter* _painter;
};

// An item that records the hooks the document and resizing send it.
class ProbeItem : public TRLabelItem {
public:
    using TRLabelItem::TRLabelItem;
    void backupContentsForEditing() override { ++backups; }
    void restoreContentsForEditing() override { ++restores; }
    void flipHorizontally() override { ++horizontalFlips; }
    void flipVertically() override { ++verticalFlips; }
    float fittingFixedHeight() const override { return fixedHeight; }
    int backups = 0;
    int restores = 0;
    int horizontalFlips = 0;
    int verticalFlips = 0;
    float fixedHeight = 0;
};

class RecordingWindowController : public DocumentWindowController {
public:
    void invalidateLabelItem(TRLabelItem* item) override { invalidated.push_back(item); }
    void invalidateLabelItems(const std::vector<std::shared_ptr<TRLabelItem>>& items) override { ++groupInvalidations; }
    std::vector<TRLabelItem*> invalidated;
    int groupInvalidations = 0;
};

class DocumentTest : public ::testing::Test {
protected:
    // The defaults are written out while their folder is still there: a
    // write at exit would make the removed folder again.
    ~DocumentTest() override { fnd::UserDefaults::standard().synchronize(); }
    void SetUp() override { fnd::UserDefaults::setStandardSettingsPath(settingsDir.filePath("defaults.ini")); }
    static void nextPass() { QCoreApplication::processEvents(); }

    QTemporaryDir settingsDir;
};
