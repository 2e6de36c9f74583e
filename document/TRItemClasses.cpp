// The label item classes that documents and the pasteboard may hold: each
// item class puts itself on the archive allow-list here, under its class
// name and its superclasses, nearest first.
#include "TRItemClasses.h"

#include "TRAddressItem.h"
#include "TRFrameItem.h"
#include "TRImage.h"
#include "TRImageItem.h"
#include "AttributedStringArchiving.h"
#include "TRLabelItem.h"
#include "TRTextItem.h"

void TRRegisterItemArchiveClasses()
{
    TRLabelItem::registerArchiveClass<TRImageItem>(QStringLiteral("TRImageItem"),
                                                   {QStringLiteral("TRFrameItem"), QStringLiteral("TRLabelItem")});
    registerImageArchiveClasses();
    // One line per item class, e.g.
    // TRLabelItem::registerArchiveClass<TRTextItem>(QStringLiteral("TRTextItem"), {QStringLiteral("TRLabelItem")});
    TRLabelItem::registerArchiveClass<TRFrameItem>(QStringLiteral("TRFrameItem"), {QStringLiteral("TRLabelItem")});
    registerTextArchiveClasses();
    TRLabelItem::registerArchiveClass<TRTextItem>(QStringLiteral("TRTextItem"), {QStringLiteral("TRLabelItem")});
    TRLabelItem::registerArchiveClass<TRReturnAddressItem>(QStringLiteral("TRReturnAddressItem"),
                                                           {QStringLiteral("TRTextItem"), QStringLiteral("TRLabelItem")});
    TRLabelItem::registerArchiveClass<TRBarcodeItem>(QStringLiteral("TRBarcodeItem"),
                                                     {QStringLiteral("TRTextItem"), QStringLiteral("TRLabelItem")});
    TRLabelItem::registerArchiveClass<TRAddressItem>(QStringLiteral("TRAddressItem"),
                                                     {QStringLiteral("TRTextItem"), QStringLiteral("TRLabelItem")});
}
