// The names of the menu commands, one constant each, so that a misspelt name
// does not compile where it would otherwise silently do nothing. The
// document window's command table gives each its title, keys and receivers;
// the canvas validates and performs by these names.
#pragma once

#include <QLatin1String>

namespace TRCommand {
// The file and the application.
inline constexpr QLatin1String NewDocument{"newDocument:"};
inline constexpr QLatin1String OpenDocument{"openDocument:"};
inline constexpr QLatin1String PerformClose{"performClose:"};
inline constexpr QLatin1String SaveDocument{"saveDocument:"};
inline constexpr QLatin1String SaveDocumentAs{"saveDocumentAs:"};
inline constexpr QLatin1String SaveDocumentTo{"saveDocumentTo:"};
inline constexpr QLatin1String EditDocument{"editDocument:"};
inline constexpr QLatin1String RunPageLayout{"runPageLayout:"};
inline constexpr QLatin1String PrintDocument{"printDocument:"};
inline constexpr QLatin1String Terminate{"terminate:"};
inline constexpr QLatin1String Preferences{"preferences:"};
inline constexpr QLatin1String ShowHelp{"showHelp:"};
inline constexpr QLatin1String BuyLabels{"buyLabels:"};

// Editing.
inline constexpr QLatin1String Undo{"undo:"};
inline constexpr QLatin1String Redo{"redo:"};
inline constexpr QLatin1String Cut{"cut:"};
inline constexpr QLatin1String Copy{"copy:"};
inline constexpr QLatin1String Paste{"paste:"};
inline constexpr QLatin1String Delete{"delete:"};
inline constexpr QLatin1String SelectAll{"selectAll:"};

// Items and their arrangement.
inline constexpr QLatin1String NewItem{"newItem:"};
inline constexpr QLatin1String EditItem{"editItem:"};
inline constexpr QLatin1String MakeNaturalSize{"makeNaturalSize:"};
inline constexpr QLatin1String BringToFront{"bringToFront:"};
inline constexpr QLatin1String SendToBack{"sendToBack:"};
inline constexpr QLatin1String AlignLeftEdges{"alignLeftEdges:"};
inline constexpr QLatin1String AlignRightEdges{"alignRightEdges:"};
inline constexpr QLatin1String AlignTopEdges{"alignTopEdges:"};
inline constexpr QLatin1String AlignBottomEdges{"alignBottomEdges:"};
inline constexpr QLatin1String AlignHorizontalCenters{"alignHorizontalCenters:"};
inline constexpr QLatin1String AlignVerticalCenters{"alignVerticalCenters:"};
inline constexpr QLatin1String MakeSameWidth{"makeSameWidth:"};
inline constexpr QLatin1String MakeSameHeight{"makeSameHeight:"};

// Text.
inline constexpr QLatin1String AddFontTrait{"addFontTrait:"};
inline constexpr QLatin1String Underline{"underline:"};
inline constexpr QLatin1String AlignLeft{"alignLeft:"};
inline constexpr QLatin1String AlignCenter{"alignCenter:"};
inline constexpr QLatin1String AlignRight{"alignRight:"};
inline constexpr QLatin1String AlignTop{"alignTop:"};
inline constexpr QLatin1String AlignMiddle{"alignMiddle:"};
inline constexpr QLatin1String AlignBottom{"alignBottom:"};
// Sent by a font chooser rather than a menu item.
inline constexpr QLatin1String ChangeFont{"changeFont:"};

// Records.
inline constexpr QLatin1String Fill{"fill:"};
inline constexpr QLatin1String Import{"import:"};
} // namespace TRCommand
