// editoricons.h - the images of the editor's menu items and toolbar buttons (the V11EditorIcons list), by index.
//
// Each image is the icon theme's when it has one, else drawn here, so every item shows an image on any desktop.
// Indexes not named below stay empty pictures: the list keeps its numbering.
#pragma once

class ImageList;

/// Indexes of V11EditorIcons.
namespace EditorIcon {
inline constexpr int kNew = 0;
inline constexpr int kOpen = 1;
inline constexpr int kSave = 2;
inline constexpr int kSaveAll = 3;
inline constexpr int kRefresh = 4;  ///< Reload, Refresh
inline constexpr int kClose = 5;
inline constexpr int kReloadAll = 6;
inline constexpr int kPrint = 7;
inline constexpr int kCut = 8;
inline constexpr int kCopy = 9;
inline constexpr int kPaste = 10;
inline constexpr int kUndo = 11;
inline constexpr int kRedo = 12;
inline constexpr int kFind = 13;
inline constexpr int kReplace = 14;
inline constexpr int kValidate = 15;
inline constexpr int kGutter = 16;
inline constexpr int kLineNumbers = 17;
inline constexpr int kSymbols = 18;
inline constexpr int kWrap = 19;
inline constexpr int kHighlight = 20;
inline constexpr int kSplit = 21;
inline constexpr int kStacked = 22;
inline constexpr int kFullScreen = 23;
inline constexpr int kShell = 24;
inline constexpr int kBrowser = 25;
inline constexpr int kExternal = 26;
inline constexpr int kIndent = 27;
inline constexpr int kUnindent = 28;
inline constexpr int kSpelling = 29;
inline constexpr int kTidy = 30;
inline constexpr int kHelp = 31;
inline constexpr int kOpenInEditor = 32;
inline constexpr int kTopStyle = 42;  ///< the top style item of the Validate menu; an empty picture
inline constexpr int kBatchWizard = 67;
inline constexpr int kLinkCheck = 69;
inline constexpr int kQuickHelp = 73;
inline constexpr int kClearList = 78;
inline constexpr int kEnableFlag = 79;
inline constexpr int kDisableFlag = 80;
inline constexpr int kCount = 81;
}  // namespace EditorIcon

/// Fills list (emptied first) with the kCount images at the list's size.
void fillEditorIcons(ImageList& list);
