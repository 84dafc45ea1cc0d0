// tzolqeform_ui_p.h - TZOLQEFormUi, the main window's controls, private to mainwindow/ (and its tests and
// benchmarks).
//
// The window holds them through its one pointer ui, made first thing by its constructor, so ui is never null
// while the window lives. Every control pointer starts null: a window whose construction stopped early (the
// engine library did not load) holds nulls, and every member function accepts them. The controls are children
// of the window and die with it; this struct only points to them (ActiveEditView and LastEditorSheet are borrowed
// from the controls). Main thread only.
#pragma once

#include <array>

// Forward declarations are enough here because this struct stores nothing but pointers to these
// classes. A source file that calls a member through one of the pointers, or converts it to a base
// such as QWidget, has to include the header that defines the class. Keeping those includes out of
// this header means that a change to one control's class does not recompile each file that
// includes it.
class DockablePanel;
class DockSite;
// Seven table rows have this type: the two document editors, the two scratch pads, the message
// edit and the two structure edits. ActiveEditView has it too, so the type system does not stop
// code from pointing ActiveEditView at a view that holds no document; the code that assigns it has
// to keep to the right ones.
class EditView;
class HtmlTreeView;
class ImageList;
// Not interchangeable with TabControl: the tables use PageControl for MainPageControl and
// ResultsPageControl, whose pages are listed as separate QWidget sheets, and TabControl for the
// two document tab strips, each listed with one panel and one edit view.
class PageControl;
class Panel;
// Qt keeps the enabled, checked and visible state in each QAction object. Where the tables give
// one command several actions, such as EditUndo and EditUndoBtn, a state set on one does not reach
// the other, so code that updates a command has to touch each of its actions.
class QAction;
class QActionGroup;
class QColorDialog;
class QComboBox;
class QFileDialog;
class QLabel;
// QMenu serves both for the popups and for the submenus. To hide a submenu's entry in its parent,
// use menuAction()->setVisible(false): setVisible on the QMenu itself shows or hides the popup
// window and leaves the entry where it is.
class QMenu;
class QMenuBar;
// Needed for AppMessageFilter alone, which is held by its base type; whoever uses the filter
// through this struct sees just the QObject interface.
class QObject;
class QStatusBar;
// Used by CheckElapsedTimer alone; the other timers in this struct are ZolTimer. The two are
// unrelated as far as this header tells the compiler, so a pointer to one cannot be assigned to
// the other without the full class definitions and a conversion that they allow.
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class ReportListView;
// Held by its own type rather than as QObject, unlike AppMessageFilter. Installing it as an event
// filter converts it to QObject, which compiles only where the full class definition is included.
class ResultsViewEvents;
class Splitter;
class StatusLabel;
class TabControl;
class TFileEncodingDlg;
// Type of the table rows Timer1, FiveMinuteTimer and LiveSpellTimer and of the hand-written
// JumpRepeatTimer, DynamicHelpTimer and WelcomeTimer. The rows come from the control tables, while
// the hand-written ones are created on their own and may still be null in a fully built window.
class ZolTimer;

// Member tables: X(type, name) per control; the constructor builds each row.

/// Menu bar and toolbars.
#define ZOL_FORM_MENUS_AND_TOOLBARS(X)                                                                             \
    X(QWidget, EditorMenuBarDock)                                                                                  \
    X(QMenuBar, EditorMainMenuSPX)                                                                                 \
    X(QToolBar, MainToolbarSPX)                                                                                    \
    X(QToolBar, FileToolbarSPX)                                                                                    \
    X(QWidget, EditorToolbarDock)                                                                                  \
    X(QToolBar, EditorToolbarSPX)                                                                                  \
    X(QAction, ValidateBigBtn)                                                                                     \
    X(QMenu, TamselSubmenu)                                                                                        \
    X(QMenu, Edit1)                                                                                                \
    X(QAction, EditUndo)                                                                                           \
    X(QAction, EditUndoBtn)                                                                                        \
    X(QAction, EditRedo)                                                                                           \
    X(QAction, EditRedoHidden)                                                                                     \
    X(QAction, EditRedoBtn)                                                                                        \
    X(QAction, EditUndoLastMajorChange)                                                                            \
    X(QAction, EditRedoLastMajorChange)                                                                            \
    X(QAction, EditCut)                                                                                            \
    X(QAction, EditCutBtn)                                                                                         \
    X(QAction, EditHiddenCut)                                                                                      \
    X(QAction, EditHiddenShiftPlusEnter)                                                                           \
    X(QAction, EditCopy)                                                                                           \
    X(QAction, EditCopyBtn)                                                                                        \
    X(QAction, EditPaste)                                                                                          \
    X(QAction, EditPasteBtn)                                                                                       \
    X(QAction, EditSelectAll)                                                                                      \
    X(QAction, IndentBtn)                                                                                          \
    X(QAction, UnindentBtn)                                                                                        \
    X(QAction, SpTBXItem1)                                                                                         \
    X(QAction, SpTBXItem2)                                                                                         \
    X(QAction, SpTBXItem8)                                                                                         \
    X(QMenu, EditAdvanced)                                                                                         \
    X(QAction, EditDeleteLine)                                                                                     \
    X(QAction, EditDeleteToEndOfLine)                                                                              \
    X(QAction, EditDeleteWordToLeft)                                                                               \
    X(QAction, EditDeleteWordToRight)                                                                              \
    X(QAction, EditDuplicateLine)                                                                                  \
    X(QMenu, EditSelection)                                                                                        \
    X(QAction, EditGoToLine)                                                                                       \
    X(QMenu, SearchMenu)                                                                                           \
    X(QAction, SearchFind)                                                                                         \
    X(QAction, SearchFindBtn)                                                                                      \
    X(QAction, SearchFindAgain)                                                                                    \
    X(QAction, SearchFindReverse)                                                                                  \
    X(QAction, SearchFindMatchingTag)                                                                              \
    X(QAction, SearchReplace)                                                                                      \
    X(QAction, SearchReplaceBtn)                                                                                   \
    X(QAction, SpTBXItem11)                                                                                        \
    X(QAction, SearchReplaceAllOpen)                                                                               \
    X(QAction, ViewLastReplaceAllOpenResults)                                                                      \
    X(QMenu, SearchReplaceIInAllOptions)                                                                           \
    X(QMenu, SpTBXSubmenuItem5)                                                                                    \
    X(QAction, SearchDisplayContinueMessage)                                                                       \
    X(QAction, SearchExcludeWBSource)                                                                              \
    X(QAction, ClearFindReplaceHistory)                                                                            \
    X(QMenu, FoldSubmenu)                                                                                          \
    X(QAction, EditFoldFoldAllTopFolds)                                                                            \
    X(QAction, EditFoldFoldAll)                                                                                    \
    X(QAction, EditFoldFoldCurrentTop)                                                                             \
    X(QAction, EditFoldFoldAllHere)                                                                                \
    X(QAction, EditFoldFoldTopsHere)                                                                               \
    X(QAction, EditFoldUnfoldAllTopFolds)                                                                          \
    X(QAction, EditFoldUnfoldAll)                                                                                  \
    X(QAction, EditFoldUnfoldAllHere)                                                                              \
    X(QAction, EditFoldUnfoldTopsHere)                                                                             \
    X(QAction, EditorPopupCut)                                                                                     \
    X(QAction, EditorPopupCopy)                                                                                    \
    X(QAction, EditorPopupPaste)                                                                                   \
    X(QAction, EditorPopupSelectAll)                                                                               \
    X(QAction, EditorPopupIndent)                                                                                  \
    X(QAction, EditorPopupUnindent)                                                                                \
    X(QMenu, EditorPopupSelection)                                                                                 \
    X(QAction, EditorPopupHelp)                                                                                    \
    X(QAction, EditorPopupReload)                                                                                  \
    X(QAction, EditorPopupClose)                                                                                   \
    X(QAction, TBXItem5)                                                                                           \
    X(QAction, EditorPopupToggleBookmarkLink)                                                                      \
    X(QAction, EditorPopupGotoBookmarkLink)                                                                        \
    X(QAction, EditorPopupFoldLink)                                                                                \
    X(QAction, GenericMemoPopupCut)                                                                                \
    X(QAction, GenericMemoPopupCopy)                                                                               \
    X(QAction, GenericMemoPopupPaste)                                                                              \
    X(QAction, GenericMemoPopupSelectAll)                                                                          \
    X(QAction, ViewFoldBar)                                                                                        \
    X(QAction, ViewBookmarkGutter)                                                                                 \
    X(QAction, ViewWrapBookmark)                                                                                   \
    X(QMenu, EditToggleBookmark)                                                                                   \
    X(QMenu, EditGotoBookmark)                                                                                     \
    X(QMenu, EditorPopupMenu)                                                                                      \
    X(QMenu, ResultsPopupMenu)                                                                                     \
    X(QMenu, ResultsTabsPopup)                                                                                     \
    X(QMenu, GenericEditViewPopup)                                                                                 \
    X(QMenu, OpenDocsPopup)                                                                                        \
    X(QMenu, DockPopup)                                                                                            \
    X(QMenu, StatusBarPopupMenu)                                                                                   \
    X(QMenu, LinkInfoPanelPopupMenu)                                                                               \
    X(QMenu, ViewMenu)                                                                                             \
    X(QAction, ViewGutter)                                                                                         \
    X(QMenu, ViewMenus)                                                                                            \
    X(QAction, ViewMenusDynamicHelp)                                                                               \
    X(QAction, ViewLineNumbers)                                                                                    \
    X(QAction, ViewRightMargin)                                                                                    \
    X(QAction, ViewWordWrap)                                                                                       \
    X(QAction, ViewToolbarsMain)                                                                                   \
    X(QAction, ViewStatusBar)                                                                                      \
    X(QAction, HideStatusBar)                                                                                      \
    X(QAction, ViewWebBrowserSep)                                                                                  \
    X(QAction, ViewWebBrowser)                                                                                     \
    X(QAction, ViewGutterBtn)                                                                                      \
    X(QAction, ViewLineNumbersBtn)                                                                                 \
    X(QAction, ViewSymbolsBtn)                                                                                     \
    X(QAction, OptionsWordWrapBtn)                                                                                 \
    X(QAction, LineHighlightButton)                                                                                \
    X(QAction, ViewSplitViewBtn)                                                                                   \
    X(QAction, ViewHorzSplitBtn)                                                                                   \
    X(QAction, ViewFullScreenBtn)                                                                                  \
    X(QAction, ViewShell1Btn)                                                                                      \
    X(QAction, ViewBrowserSep)                                                                                     \
    X(QAction, ViewBrowserBtn)                                                                                     \
    X(QMenu, FileRecentFiles)                                                                                      \
    X(QMenu, FileOpenBtnMenu)                                                                                      \
    X(QAction, FileOpen)                                                                                           \
    X(QAction, FileOpenWithEncoding)                                                                               \
    X(QAction, FileOpenFromTheWeb)                                                                                 \
    X(QAction, FileOpenBtn)                                                                                        \
    X(QMenu, FileOpenFromRecentFolder)                                                                             \
    X(QMenu, FileSaveAsToRecentFolder)                                                                             \
    X(QAction, EditorPopupOpenFile)                                                                                \
    X(QAction, FileSave)                                                                                           \
    X(QAction, FileSaveAs)                                                                                         \
    X(QAction, FileSaveCopy)                                                                                       \
    X(QAction, FileSaveWithEncoding)                                                                               \
    X(QAction, FileSaveBtn)                                                                                        \
    X(QAction, FileSaveAllBtn)                                                                                     \
    X(QAction, EditorPopupSave)                                                                                    \
    X(QAction, OpenedSave)                                                                                         \
    X(QAction, FileSaveAll)                                                                                        \
    X(QAction, FileCopyPathToClipboard)                                                                            \
    X(QAction, FileOpenFileLocation)                                                                               \
    X(QAction, ViewNextDocument)                                                                                   \
    X(QAction, ViewPreviousDocument)                                                                               \
    X(QAction, ViewResults)                                                                                        \
    X(QAction, ViewNextMessage)                                                                                    \
    X(QAction, ViewPreviousMessage)                                                                                \
    X(QAction, ViewNextResultsPage)                                                                                \
    X(QAction, ViewPreviousResultsPage)                                                                            \
    X(QMenu, ResultsPopupOtherOptions)                                                                             \
    X(QAction, HideResultsWindow)                                                                                  \
    X(QAction, ResultsWindowMsgSingleClickBtn)                                                                     \
    X(QAction, ResultsWindowSelectBtn)                                                                             \
    X(QAction, ResultsPopupOptionsJumpToFirst)                                                                     \
    X(QAction, ResultsPopupOptionsMsgWindowShowsAll)                                                               \
    X(QAction, FirstTabBtn)                                                                                        \
    X(QAction, LastTabBtn)                                                                                         \
    X(QMenu, DragAndDropMenu)                                                                                      \
    X(QAction, FileNew)                                                                                            \
    X(QMenu, FileNewFromTemplate)                                                                                  \
    X(QAction, FileReload)                                                                                         \
    X(QAction, FileReloadAll)                                                                                      \
    X(QAction, FileClose)                                                                                          \
    X(QAction, FileCloseAll)                                                                                       \
    X(QAction, FileCloseComplete)

/// The Tags menu, its submenus and items, and the editor popup's link to it.
#define ZOL_FORM_TAGS_MENU(X)                                                                                      \
    X(QMenu, TagsMenu)                                                                                             \
    X(QMenu, EditorPopupInsert)                                                                                    \
    X(QMenu, TagsInsertTimeDateSubmenu)                                                                            \
    X(QMenu, TagsHeadings)                                                                                         \
    X(QMenu, TagsLists)                                                                                            \
    X(QMenu, TagsTables)                                                                                           \
    X(QMenu, TagsForms)                                                                                            \
    X(QMenu, TagsFrames)                                                                                           \
    X(QMenu, TagsMedia)                                                                                            \
    X(QMenu, TagsText)                                                                                             \
    X(QMenu, TagsMeta)                                                                                             \
    X(QMenu, TagsEntities)                                                                                         \
    X(QMenu, TagsDeclarations)                                                                                     \
    X(QAction, TagsColor)                                                                                          \
    X(QAction, TagsRepeatLast)                                                                                     \
    X(QAction, TagsInsertAutoEndTag)                                                                               \
    X(QAction, SpTBXItem10)                                                                                        \
    X(QAction, TagsDateTimeDate)                                                                                   \
    X(QAction, TagsDateTimeTime)                                                                                   \
    X(QAction, TagsDateTimeDateTime)                                                                               \
    X(QAction, TagsDateTimeTimeDate)                                                                               \
    X(QAction, TagsDateTimeSetFormat)                                                                              \
    X(QAction, TagsDateTimeDate2)                                                                                  \
    X(QAction, TagsDateTimeDate3)                                                                                  \
    X(QAction, TagsDateTimeDateTime2)                                                                              \
    X(QAction, TagsDateTimeDateTime3)                                                                              \
    X(QAction, TagsStartTag)                                                                                       \
    X(QAction, TagsEndTag)                                                                                         \
    X(QAction, TagsBold)                                                                                           \
    X(QAction, TagsItalic)                                                                                         \
    X(QAction, TagsUnderline)                                                                                      \
    X(QAction, TagsA)                                                                                              \
    X(QAction, TagsBlockquote)                                                                                     \
    X(QAction, TagsBreak)                                                                                          \
    X(QAction, TagsBreakAndNewline)                                                                                \
    X(QAction, TagsCenter)                                                                                         \
    X(QAction, TagsComment)                                                                                        \
    X(QAction, TagsHorizontalRule)                                                                                 \
    X(QAction, TagsParagraph)                                                                                      \
    X(QAction, TagsHeadingsH1)                                                                                     \
    X(QAction, TagsHeadingsH2)                                                                                     \
    X(QAction, TagsHeadingsH3)                                                                                     \
    X(QAction, TagsHeadingsH4)                                                                                     \
    X(QAction, TagsHeadingsH5)                                                                                     \
    X(QAction, TagsHeadingsH6)                                                                                     \
    X(QAction, TagsListsOL)                                                                                        \
    X(QAction, TagsListsUL)                                                                                        \
    X(QAction, TagsListsLI)                                                                                        \
    X(QAction, TagsListsDD)                                                                                        \
    X(QAction, TagsListsDT)                                                                                        \
    X(QAction, TagsListsMENU)                                                                                      \
    X(QAction, TagsTablesTABLE)                                                                                    \
    X(QAction, TagsTablesTR)                                                                                       \
    X(QAction, TagsTablesTH)                                                                                       \
    X(QAction, TagsTablesTD)                                                                                       \
    X(QAction, TagsTablesCAPTION)                                                                                  \
    X(QAction, TagsTablesTHEAD)                                                                                    \
    X(QAction, TagsTablesTBODY)                                                                                    \
    X(QAction, TagsTablesTFOOT)                                                                                    \
    X(QAction, TagsFormsFORM)                                                                                      \
    X(QAction, TagsFormsINPUT)                                                                                     \
    X(QAction, TagsFormsOPTION)                                                                                    \
    X(QAction, TagsFormsSELECT)                                                                                    \
    X(QAction, TagsFormsTEXTAREA)                                                                                  \
    X(QAction, TagsFramesFRAMESET)                                                                                 \
    X(QAction, TagsFramesIFRAME)                                                                                   \
    X(QAction, TagsFramesFRAME)                                                                                    \
    X(QAction, TagsFramesNOFRAMES)                                                                                 \
    X(QAction, TagsMediaAPPLET)                                                                                    \
    X(QAction, TagsMediaEMBED)                                                                                     \
    X(QAction, TagsMediaOBJECT)                                                                                    \
    X(QAction, TagsMediaIMG)                                                                                       \
    X(QAction, TagsTextACRONYM)                                                                                    \
    X(QAction, TagsTextCITE)                                                                                       \
    X(QAction, TagsTextCODE)                                                                                       \
    X(QAction, TagsTextDEL)                                                                                        \
    X(QAction, TagsTextDFN)                                                                                        \
    X(QAction, TagsTextEM)                                                                                         \
    X(QAction, TagsTextINS)                                                                                        \
    X(QAction, TagsTextKBD)                                                                                        \
    X(QAction, TagsTextQ)                                                                                          \
    X(QAction, TagsTextS)                                                                                          \
    X(QAction, TagsTextSAMP)                                                                                       \
    X(QAction, TagsTextSMALL)                                                                                      \
    X(QAction, TagsTextSTRIKE)                                                                                     \
    X(QAction, TagsTextSTRONG)                                                                                     \
    X(QAction, TagsTextSUB)                                                                                        \
    X(QAction, TagsTextSUP)                                                                                        \
    X(QAction, TagsTextTT)                                                                                         \
    X(QAction, TagsTextVAR)                                                                                        \
    X(QAction, TagsTextFONT)                                                                                       \
    X(QAction, TagsMetaDescription)                                                                                \
    X(QAction, TagsMetaKeywords)                                                                                   \
    X(QAction, TagsMetaAuthor)                                                                                     \
    X(QAction, TagsMetaCopyright)                                                                                  \
    X(QAction, TagsMetaRSACiRating)                                                                                \
    X(QAction, TagsMetaCSS1)                                                                                       \
    X(QAction, TagsMetaCSS2)                                                                                       \
    X(QAction, TagsEntitiesSpace)                                                                                  \
    X(QAction, TagsEntitiesDoubleQuote)                                                                            \
    X(QAction, TagsEntitiesLessThan)                                                                               \
    X(QAction, TagsEntitiesGreaterThan)                                                                            \
    X(QAction, TagsEntitiesAmpersand)                                                                              \
    X(QAction, TagsEntitiesCopyright)                                                                              \
    X(QAction, TagsEntitiesTrademark)                                                                              \
    X(QAction, TagsHTML5)                                                                                          \
    X(QAction, TagsHTML401Strict)                                                                                  \
    X(QAction, TagsHTML401Transitional)                                                                            \
    X(QAction, TagsHTML401Frameset)                                                                                \
    X(QAction, TagsXHTML10Strict)                                                                                  \
    X(QAction, TagsXHTML10Transitional)                                                                            \
    X(QAction, TagsXHTML10Frameset)                                                                                \
    X(QAction, TagsXHTMLBasic10)                                                                                   \
    X(QAction, TagsXHTMLBasic11)                                                                                   \
    X(QAction, XHTML111)                                                                                           \
    X(QAction, TagsXMLDeclaration)                                                                                 \
    X(QAction, TagsXMLUTF8Declaration)                                                                             \
    X(QAction, TagsWMLPrologue)

/// Status bar.
#define ZOL_FORM_STATUS_BAR(X)                                                                                     \
    X(QStatusBar, TBXStatusBar)                                                                                    \
    X(StatusLabel, StatusTextStatusBarLabel)                                                                       \
    X(StatusLabel, DocLocationStatusBarLabel)                                                                      \
    X(StatusLabel, EditorStatusBarInsOvrLabel)                                                                     \
    X(StatusLabel, DocModifiedStatusBarLabel)

/// Editor area: the main page control, the two document tab strips and their edit views.
#define ZOL_FORM_EDITOR_AREA(X)                                                                                    \
    X(PageControl, MainPageControl)                                                                                \
    X(QWidget, LMDEditorsSheet)                                                                                    \
    X(QWidget, PreviewSheet)                                                                                       \
    X(QWidget, BrowserSheet)                                                                                       \
    X(QWidget, VertPreviewSheet)                                                                                   \
    X(QWidget, HorzPreviewSheet)                                                                                   \
    X(Panel, BothLMDEditsPanel)                                                                                    \
    X(Splitter, LMDEditsSplitter)                                                                                  \
    X(TabControl, LMDTabControl1)                                                                                  \
    X(Panel, TabControl1Panel)                                                                                     \
    X(EditView, LMDEdit1)                                                                                          \
    X(TabControl, LMDTabControl2)                                                                                  \
    X(Panel, TabControl2Panel)                                                                                     \
    X(EditView, LMDEdit2)                                                                                          \
    X(Panel, SearchPanelMain)

/// Results window.
#define ZOL_FORM_RESULTS_WINDOW(X)                                                                                 \
    X(Panel, EditorAndResultsPanel)                                                                                \
    X(Splitter, EditorResultsSplitter)                                                                             \
    X(Panel, ResultsPanel)                                                                                         \
    X(PageControl, ResultsPageControl)                                                                             \
    X(QWidget, MessagesSheet)                                                                                      \
    X(ReportListView, ResultsListView)                                                                             \
    X(Panel, MessagesPanel)                                                                                        \
    X(QWidget, ErrorsSheet)                                                                                        \
    X(ReportListView, ResultsErrorsListView)                                                                       \
    X(QWidget, WarningsSheet)                                                                                      \
    X(ReportListView, ResultsWarningsListView)                                                                     \
    X(QWidget, LineSheet)                                                                                          \
    X(ReportListView, ResultsLineListView)                                                                         \
    X(QWidget, GroupedSheet)                                                                                       \
    X(HtmlTreeView, ResultsTreeViewNew)                                                                            \
    X(QWidget, AccessibilitySheet)                                                                                 \
    X(HtmlTreeView, AccessibilityTreeView)                                                                         \
    X(QWidget, StylesSheet)                                                                                        \
    X(HtmlTreeView, StyleMessagesTreeView)                                                                         \
    X(QWidget, LinksSheet)                                                                                         \
    X(ReportListView, LinksListView)                                                                               \
    X(Panel, LinksPanel)                                                                                           \
    X(QLabel, LinkLabel)                                                                                           \
    X(QLabel, AbsoluteLabel)                                                                                       \
    X(QToolBar, ResultsLinksToolbar)                                                                               \
    X(QWidget, StructureSheet)                                                                                     \
    X(Splitter, StructureSplitter)                                                                                 \
    X(ReportListView, TagCountListView)                                                                            \
    X(EditView, LMDStructureEdit)                                                                                  \
    X(QWidget, ScratchSheet)                                                                                       \
    X(Splitter, ScratchSplitter)                                                                                   \
    X(EditView, LMDScratchPad1Edit)                                                                                \
    X(EditView, LMDScratchPad2Edit)

/// Dockable panels and what they hold.
#define ZOL_FORM_DOCKABLE_PANELS(X)                                                                                \
    X(DockSite, LeftDockSite)                                                                                      \
    X(DockSite, RightDockSite)                                                                                     \
    X(DockSite, BottomDockSite)                                                                                    \
    X(DockablePanel, MessagePanelSPX)                                                                              \
    X(EditView, LMDResultsMessageEdit)                                                                             \
    X(DockablePanel, Shell1DockablePanelSPX)                                                                       \
    X(DockablePanel, Shell2DockablePanelSPX)                                                                       \
    X(Splitter, Shell1Splitter)                                                                                    \
    X(Splitter, Shell2Splitter)                                                                                    \
    X(Panel, ShellTree1Panel)                                                                                      \
    X(Panel, ShellTree2Panel)                                                                                      \
    X(Panel, ShellList1Panel)                                                                                      \
    X(Panel, ShellList2Panel)                                                                                      \
    X(QComboBox, ShellListFileFilterCombo)                                                                         \
    X(QComboBox, ShellListFileFilterCombo2)                                                                        \
    X(QMenu, ShellListPopupMenu)                                                                                   \
    X(QAction, ShellListNewFolder)                                                                                 \
    X(QAction, ShellListRefresh)                                                                                   \
    X(QAction, ViewRefreshShellWindows)                                                                            \
    X(DockablePanel, OpenDockablePanelSPX)                                                                         \
    X(ReportListView, OpenedListView)                                                                              \
    X(DockablePanel, StructureDockablePanelSPX)                                                                    \
    X(EditView, LMDStructureEdit2)                                                                                 \
    X(DockablePanel, WebBrowserPanelSPX)                                                                           \
    X(QToolBar, WBToolbar)                                                                                         \
    X(Panel, WBAddressBarPanel)                                                                                    \
    X(QComboBox, WBOpenCombo)                                                                                      \
    X(QToolButton, WBGoButton)                                                                                     \
    X(QAction, WBBackBtn)                                                                                          \
    X(QAction, WBForwardBtn)                                                                                       \
    X(QAction, WBStopBtn)                                                                                          \
    X(QAction, WBRefreshBtn)                                                                                       \
    X(QAction, ViewWBSourceBtn)                                                                                    \
    X(Panel, WBMainPanel)                                                                                          \
    X(QStatusBar, WBStatusBar)                                                                                     \
    X(QToolButton, WBOptionsBtn)                                                                                   \
    X(QMenu, WBOptions)                                                                                            \
    X(QAction, WBOptionsBrowse)                                                                                    \
    X(QAction, WBOptionsPreview)                                                                                   \
    X(QAction, WBOptionsAutoRefresh)                                                                               \
    X(QAction, WBOptionsAutoValidate)                                                                              \
    X(QMenu, WBOptionsPathMappingSubmenu)                                                                          \
    X(QAction, WBOptionsPathMappingEnable)                                                                         \
    X(QAction, WBOptionsPathMappingInternalLinks)                                                                  \
    X(QAction, WBOptionsPathMappingNavUrl)                                                                         \
    X(QAction, WBOptionsPathMappingOptions)                                                                        \
    X(QMenu, WBOptionsQuickDockSubmenu)                                                                            \
    X(QAction, WBOptionsQuickDockBottom)                                                                           \
    X(QAction, WBOptionsQuickDockLeft)                                                                             \
    X(QAction, WBOptionsQuickDockRight)                                                                            \
    X(QAction, WBOptionsQuickDockTab)                                                                              \
    X(QAction, WBOptionsQuickDockUndock)                                                                           \
    X(QAction, WBOptionsHideWhenInactive)                                                                          \
    X(QAction, WBOptionsSilentMode)                                                                                \
    X(QAction, WBOptionsStatusBar)                                                                                 \
    X(QAction, WBOptionsFind)                                                                                      \
    X(QAction, WBOptionsPrint)                                                                                     \
    X(QAction, WBOptionsClearHistory)                                                                              \
    X(QAction, WBOptionsHelp)                                                                                      \
    X(QAction, WBOptionsQuickHelp)                                                                                 \
    X(DockSite, PreviewDock)                                                                                       \
    X(DockSite, BrowserDock)

/// Timers and image lists.
#define ZOL_FORM_TIMERS_AND_IMAGES(X)                                                                              \
    X(ZolTimer, Timer1)                                                                                            \
    X(ZolTimer, FiveMinuteTimer)                                                                                   \
    X(ImageList, SystemImageList)                                                                                  \
    X(ImageList, ResultsWindowTabImages)                                                                           \
    X(ImageList, ResultsWindowMessageImages)                                                                       \
    X(ImageList, V11EditorIcons)                                                                                   \
    X(ImageList, ResultsWindowTabImages20x20)                                                                      \
    X(ImageList, ResultsWindowMessageImages24x24)                                                                  \
    X(ImageList, V11EditorIcons32x32)

// The spelling commands, with the Tools and Options menus themselves as the first two rows, so
// code looking for those two menus finds them here although items named after them are spread over
// several tables. LiveSpellTimer is here too, not in the timers table. To annotate a row inside a
// table use a block comment: the backslash joins the lines before comments are removed, so a line
// comment would swallow all the rows after it. The last row carries no backslash, and a row added
// after it needs one put on the row before.
#define ZOL_FORM_SPELLING(X)                                                                                       \
    X(QMenu, ToolsMenu)                                                                                            \
    X(QMenu, OptionsMenu)                                                                                          \
    X(QAction, ToolsSpellCheck)                                                                                    \
    X(QAction, ToolsSpellCheckAll)                                                                                 \
    X(QAction, SpellCheckBigBtn)                                                                                   \
    X(QAction, SpellCheckBtnItem)                                                                                  \
    X(QAction, SpellCheckSmallBtn)                                                                                 \
    X(QAction, SpellCheckAllBtnItem)                                                                               \
    X(QAction, EditorPopupSpellCheck)                                                                              \
    X(QAction, OptionsEditorOptions)                                                                               \
    X(QAction, OptionsSpellChecker)                                                                                \
    X(QAction, SpellingOptions)                                                                                    \
    X(QAction, OptionsLiveSpell)                                                                                   \
    X(ZolTimer, LiveSpellTimer)

// The printing commands of the File menu, the toolbar and the memo popup. GenericMemoPopupPrint is
// kept here while the other GenericMemoPopup items (Cut, Copy, Paste, SelectAll) are in the menus
// table, and the browser panel's WBOptionsPrint is in the dockable panels table. A change that
// affects printing everywhere therefore has to look at three tables. TBItem10 has a name that
// tells nothing of its role; look it up where its row is built.
#define ZOL_FORM_PRINTING(X)                                                                                       \
    X(QAction, FilePrint)                                                                                          \
    X(QAction, FilePrintBtn)                                                                                       \
    X(QAction, FilePrintSubmenuBtn)                                                                                \
    X(QAction, GenericMemoPopupPrint)                                                                              \
    X(QAction, FilePrintPreview)                                                                                   \
    X(QAction, TBItem10)                                                                                           \
    X(QMenu, FilePrintOptionsSubmenu)                                                                              \
    X(QAction, FilePrintHiddenText)                                                                                \
    X(QAction, FilePrintLineNumbers)                                                                               \
    X(QAction, FilePrintSpecialChars)                                                                              \
    X(QAction, FilePageSetup)                                                                                      \
    X(QAction, FilePrinterSetup)

/// The Selection submenu's text tools and the Tools menu's quick engine tools.
#define ZOL_FORM_TEXT_TOOLS(X)                                                                                     \
    X(QMenu, EditorPopupChangeCase)                                                                                \
    X(QAction, EditorPopupLowercase)                                                                               \
    X(QAction, EditorPopupUppercase)                                                                               \
    X(QAction, EditorPopupInvertCase)                                                                              \
    X(QAction, EditorPopupCapitalize)                                                                              \
    X(QAction, EditorPopupConvertToEntities)                                                                       \
    X(QAction, ConvertNonASCIIToReferences)                                                                        \
    X(QAction, ConvertToReferences)                                                                                \
    X(QAction, EditorPopupChangeReferencesToChars)                                                                 \
    X(QMenu, EditorPopupEncloseLines)                                                                              \
    X(QAction, EditorPopupEncloseInLI)                                                                             \
    X(QAction, EditorPopupEncloseInP)                                                                              \
    X(QAction, EditorPopupEncloseInCustomElement)                                                                  \
    X(QAction, EditorPopupEndInBR)                                                                                 \
    X(QMenu, EditorPopupRemove)                                                                                    \
    X(QAction, EditorPopupRemoveTags)                                                                              \
    X(QAction, EditorPopupRemoveAllBlankLines)                                                                     \
    X(QAction, EditorPopupRemoveEveryOtherLineBreak)                                                               \
    X(QAction, EditorPopupRemoveDuplicateLines)                                                                    \
    X(QAction, EditorPopupRemoveExtraBlankLines)                                                                   \
    X(QAction, EditorPopupRemoveLineBreaks)                                                                        \
    X(QAction, EditorPopupWhitespaceAtLineEnds)                                                                    \
    X(QAction, EditorPopupWhitespaceChars)                                                                         \
    X(QMenu, EditorPopupSortLines)                                                                                 \
    X(QAction, EditPopupSortLinesCaseAscending)                                                                    \
    X(QAction, EditPopupSortLinesCaseDescending)                                                                   \
    X(QAction, EditPopupSortLinesNoCaseAscending)                                                                  \
    X(QAction, EditPopupSortLinesNoCaseDescending)                                                                 \
    X(QAction, ToolsLowercase)                                                                                     \
    X(QAction, ToolsUppercase)                                                                                     \
    X(QAction, ToolsStrip)                                                                                         \
    X(QAction, ToolsTemplate)                                                                                      \
    X(QAction, ToolsQuote)                                                                                         \
    X(QAction, ToolsConvert)

/// The View and Options items of the text inserters.
#define ZOL_FORM_INSERTERS(X)                                                                                      \
    X(QMenu, ViewInserters)                                                                                        \
    X(QAction, ViewCSSInserter)                                                                                    \
    X(QAction, ViewTagInserter)                                                                                    \
    X(QAction, ViewJavaScriptInserter)                                                                             \
    X(QAction, ViewPHPInserter)                                                                                    \
    X(QAction, ViewUserInserter)                                                                                   \
    X(QAction, ViewInsertersAll)                                                                                   \
    X(QAction, ViewInsertersNone)                                                                                  \
    X(QMenu, OptionsInserters)

/// The Help menu, the Options menu's Logging and Configuration Editor items and the Drag and Drop menu's items.
#define ZOL_FORM_HELP(X)                                                                                           \
    X(QMenu, HelpMenu)                                                                                             \
    X(QAction, HelpContents)                                                                                       \
    X(QAction, TBItem2)                                                                                            \
    X(QAction, HelpContentsBtn)                                                                                    \
    X(QAction, HelpGettingStarted)                                                                                 \
    X(QAction, ToolsHelp)                                                                                          \
    X(QAction, HelpOnline)                                                                                         \
    X(QAction, HelpPellucineItem)                                                                                  \
    X(QMenu, Links)                                                                                                \
    X(QAction, LinksReference)                                                                                     \
    X(QAction, HelpCheckVersion)                                                                                   \
    X(QAction, HelpContentsBtnCheckForNewVersion)                                                                  \
    X(QAction, HelpStartupTips)                                                                                    \
    X(QAction, CopyProgramInfoToClipboard)                                                                         \
    X(QAction, HelpAboutZOL)                                                                                       \
    X(QMenu, OptionsLogging)                                                                                       \
    X(QAction, OptionsLoggingEnable)                                                                               \
    X(QAction, OptionsLoggingView)                                                                                 \
    X(QAction, OptionsLoggingDelete)                                                                               \
    X(QAction, ViewLog)                                                                                            \
    X(QMenu, OptionsHTMLConfigurationEditor)                                                                       \
    X(QAction, TBXItem3)                                                                                           \
    X(QAction, SettingsHTMLConfigLoad1)                                                                            \
    X(QAction, SettingsHTMLConfigSave1)                                                                            \
    X(QAction, SettingsHTMLConfigSaveAs1)                                                                          \
    X(QAction, SettingsHTMLConfigClean1)                                                                           \
    X(QAction, SettingsHTMLConfigReset1)                                                                           \
    X(QAction, DragDropViewDragDropWindow)                                                                         \
    X(QAction, DragDropUseTool)                                                                                    \
    X(QAction, DragDropUseValidator)                                                                               \
    X(QAction, DragDropOptions)

/// The Options menu's engine options and beginner mode, Pretty Print/Fix with its profile menus, and the batch
/// wizard commands.
#define ZOL_FORM_ENGINE_OPTIONS(X)                                                                                 \
    X(QMenu, OptionsValidatorEngineOptions)                                                                        \
    X(QAction, OptionsEnableAccessibilityChecking)                                                                 \
    X(QAction, OptionsEnableCSSChecking)                                                                           \
    X(QAction, OptionsEnableHTMLTidy)                                                                              \
    X(QAction, OptionsEnableJavaScript)                                                                            \
    X(QAction, OptionsEnableJSHint)                                                                                \
    X(QAction, OptionsEnableJSLint)                                                                                \
    X(QAction, OptionsEnableNsgmls)                                                                                \
    X(QAction, OptionsEnablePHP)                                                                                   \
    X(QMenu, OptionsValidatorEngineOptionsEditConfigFiles)                                                         \
    X(QAction, OptionsValidatorEngineOptionsEditLinkCheckerConfig)                                                 \
    X(QAction, OptionsValidatorEngineOptionsEditHTMLTidyProfiles)                                                  \
    X(QAction, OptionsValidatorEngineOptionsEditMessageIDConfig)                                                   \
    X(QAction, OptionsValidatorEngineOptionsReloadMessageIDConfig)                                                 \
    X(QAction, OptionsHTMLConfigExportPrograms)                                                                    \
    X(QAction, OptionsHTMLConfigImportPrograms)                                                                    \
    X(QAction, OptionsOfflineMode)                                                                                 \
    X(QAction, OptionsBeginnerMode)                                                                                \
    X(QAction, OptionsWordWrap)                                                                                    \
    X(QAction, ToolsTidy)                                                                                          \
    X(QAction, ToolsTidyNoDialog)                                                                                  \
    X(QMenu, ToolsTidyProfilesSubmenu)                                                                             \
    X(QAction, TidyBtn)                                                                                            \
    X(QMenu, TidyBtnMenu)                                                                                          \
    X(QAction, TidyToolbarSeparator)                                                                               \
    X(QAction, TidyWithDialogBtn)                                                                                  \
    X(QAction, TidyNoDialogBtn)                                                                                    \
    X(QAction, TidyHelpBtn)                                                                                        \
    X(QAction, ToolsBatchWizard)                                                                                   \
    X(QAction, EditorPopupValidateWithWizard)

/// The outside editors and Tools Options.
#define ZOL_FORM_EXTERNAL_TOOLS(X)                                                                                 \
    X(QAction, ToolsUltraEditSep)                                                                                  \
    X(QAction, EditWithUltraEdit)                                                                                  \
    X(QAction, ToolsToolsOptions)

// Joins the fourteen tables into one list. X is the name of a macro taking (type, name); it is
// passed on without parentheses, so it stays unexpanded until a table writes X(...) with a row's
// values. A new table has to be added here, or its controls get no member and the first use of one
// fails to compile. Each table may appear once, and a name may stand in one row only, since a
// repeat would declare the same member twice. The order of the tables sets the order of the
// members and nothing else in this struct, as each member starts null independently.
#define ZOL_FORM_ALL_CONTROLS(X)                                                                                   \
    ZOL_FORM_MENUS_AND_TOOLBARS(X)                                                                                 \
    ZOL_FORM_EXTERNAL_TOOLS(X)                                                                                     \
    ZOL_FORM_ENGINE_OPTIONS(X)                                                                                     \
    ZOL_FORM_INSERTERS(X)                                                                                          \
    ZOL_FORM_HELP(X)                                                                                               \
    ZOL_FORM_SPELLING(X)                                                                                           \
    ZOL_FORM_PRINTING(X)                                                                                           \
    ZOL_FORM_TEXT_TOOLS(X)                                                                                         \
    ZOL_FORM_TAGS_MENU(X)                                                                                          \
    ZOL_FORM_STATUS_BAR(X)                                                                                         \
    ZOL_FORM_EDITOR_AREA(X)                                                                                        \
    ZOL_FORM_RESULTS_WINDOW(X)                                                                                     \
    ZOL_FORM_DOCKABLE_PANELS(X)                                                                                    \
    ZOL_FORM_TIMERS_AND_IMAGES(X)

/// The controls of TZOLQEForm.
struct TZOLQEFormUi {
    // Turns one row into one member: X(QMenu, Edit1) becomes QMenu* Edit1 = nullptr; and
    // X(ZolTimer, FiveMinuteTimer) becomes ZolTimer* FiveMinuteTimer = nullptr;. The initialiser
    // is what makes the null tests in the window's functions valid before the controls are built;
    // without it a window that stopped early would hold indeterminate pointers. The macro is
    // undefined right after its one use, so the name does not leak into the files that include
    // this header.
    #define ZOL_DECLARE_CONTROL(type, name) type* name = nullptr;
    // Expands to one pointer member per row, flat in the struct: there is no container to loop
    // over and no lookup by name at run time. Code that must visit the controls expands the same
    // tables with a macro of its own. All the members come from this single line, so a compiler
    // message about a bad or repeated row may point here rather than at the row. Adding, removing
    // or moving a row shifts the offsets of the members after it, so each file that uses the
    // struct has to be rebuilt together. The hand-written members below share the same scope and
    // may not reuse a row's name.
    ZOL_FORM_ALL_CONTROLS(ZOL_DECLARE_CONTROL)
#undef ZOL_DECLARE_CONTROL

    /// The edit view every editing, search and validation command acts on; null from the start of destruction.
    EditView* ActiveEditView = nullptr;
    /// The sheet of the editor page last shown (the editors or a preview page); null before one showed.
    QWidget* LastEditorSheet = nullptr;
    /// The file-open dialog of the open commands; made on first use.
    QFileDialog* OpenDialog = nullptr;
    /// The one file-encoding dialog of the open and save commands (owned by the window as its child); made at
    /// start-up or on first use.
    TFileEncodingDlg* FileEncodingDialog = nullptr;
    /// The fixed items of the Validate menu, made once.
    std::array<QAction*, 5> ValidateMenuItems{};
    /// The radio group of the validation-type items, made again with them.
    QActionGroup* ValidationTypeGroup = nullptr;
    /// The 750 ms timer that suppresses a repeated jump to the same message; null until first used.
    ZolTimer* JumpRepeatTimer = nullptr;
    /// The dynamic-help timer; null until made.
    ZolTimer* DynamicHelpTimer = nullptr;
    /// The welcome timer; null until stage 3 makes it.
    ZolTimer* WelcomeTimer = nullptr;
    /// The application event filter that hands the extra mouse buttons to AppMessage; owned as a child.
    QObject* AppMessageFilter = nullptr;
    /// The event filter of the results lists and trees; owned by the window as its child.
    ResultsViewEvents* ResultsViewFilter = nullptr;

    // ---- the results popup ----
    /// Items of ResultsPopupMenu, made by buildResultsPopup; null until then.
    QAction* ResultsPopupValidateHTML = nullptr;
    // A submenu, so its entry is hidden or shown through menuAction(). The popup's members are
    // split in two: the menu itself and items such as ResultsPopupOtherOptions and
    // ResultsPopupOptionsJumpToFirst are table rows, while this group is filled in by
    // buildResultsPopup. A non-null ResultsPopupMenu therefore does not prove that the pointers in
    // this group are set.
    QMenu* ResultsPopupMessageOptions = nullptr;
    // Qt represents a separator as a QAction as well, so it has the same type as a command.
    // Keeping the pointer lets it be hidden along with the items it sets apart; otherwise a stray
    // line could stay in the menu.
    QAction* ResultsPopupMessageOptionsSep = nullptr;
    // These are plain pointers, which Qt does not reset when the object dies. QMenu::clear deletes
    // the actions that the menu owns and that are in no other widget, so code that clears and
    // refills a menu has to assign the matching members again, or they dangle while still passing
    // a null test.
    QMenu* ResultsPopupChangeMessageTypeToSubmenu = nullptr;
    // First of five actions named for a target type: error, warning, message, comment and default.
    // They are separate members, not an array like ValidateMenuItems, so code that treats them
    // alike has to name each of the five; a sixth choice would need adding at each such place.
    QAction* ResultsPopupChangeToError = nullptr;
    QAction* ResultsPopupChangeToWarning = nullptr;
    QAction* ResultsPopupChangeToMessage = nullptr;
    QAction* ResultsPopupChangeToComment = nullptr;
    // Unlike the four actions before it, this one names no message type of its own, so a mapping
    // from these actions to message types has to treat it as a case apart.
    QAction* ResultsPopupChangeToDefault = nullptr;
    // One of two separate disable actions, by ID and by exact match. Each has its own enabled
    // state, so a message for which just one way applies can leave the other greyed out; setting
    // one does not update its neighbour.
    QAction* ResultsPopupDisableMessageUsingID = nullptr;
    QAction* ResultsPopupDisableMessageUsingExactMatch = nullptr;
    // This and ResultsPopupMessageIDOptions are single actions, not submenus, so they are hidden
    // directly with setVisible, without the detour over menuAction() that the QMenu members of
    // this group need.
    QAction* ResultsPopupFlagOptions = nullptr;
    QAction* ResultsPopupMessageIDOptions = nullptr;
    QAction* ResultsPopupQuickHelp = nullptr;
    // A submenu, as is ResultsPopupSaveToFile. Disabling the QMenu greys its entry in the parent
    // as well, since QMenu passes its enabled state on to its menu action; hiding is the case that
    // has to go through menuAction().
    QMenu* ResultsPopupCopyToClipboard = nullptr;
    QMenu* ResultsPopupSaveToFile = nullptr;
    // The three export actions cover all links, bad links and all links as CSV. There is no CSV
    // action for bad links, so code that pairs each plain export with a CSV one finds no partner
    // for ResultsPopupExportLinksBad.
    QAction* ResultsPopupExportLinksAll = nullptr;
    QAction* ResultsPopupExportLinksBad = nullptr;
    QAction* ResultsPopupExportLinksCSVAll = nullptr;
    // Part of the popup, unlike the toggles that show or hide the results pages, which
    // buildDockItems makes. The two groups become non-null at different moments of start-up, so a
    // test on one says nothing about the other.
    QAction* ResultsPopupClearResults = nullptr;
    // One of three refresh actions whose names are easily confused: ViewRefreshMainWindow is made
    // by buildDockItems, and ViewRefreshShellWindows is a table row. This one belongs to the
    // results popup.
    QAction* ResultsPopupRefreshView = nullptr;

    // ---- the Links toolbar, the results popup's Links submenu and the link information panel ----
    QAction* LinksPlayBtn = nullptr;
    // Concerns the link check and is separate from StopValidation, which belongs to the check on
    // the worker thread. The popup has its own action, ResultsPopupStopCheckingLinks, so code that
    // enables stopping while links are being checked has to set both, or toolbar and popup
    // disagree.
    QAction* LinksStopBtn = nullptr;
    // The toolbar itself, ResultsLinksToolbar, is a table row, while its buttons are members of
    // this group. The toolbar can thus exist while these pointers are still null.
    QAction* LinksNetworkOptionsBtn = nullptr;
    QAction* LinksHelpBtn = nullptr;
    // The submenu of the results popup that the group heading names. It is declared apart from the
    // rest of that popup because it goes with the toolbar and the panel that serve the same links
    // page.
    QMenu* ResultsPopupLinks = nullptr;
    // The popup's counterpart of LinksPlayBtn, as a separate QAction. Enabling one leaves the
    // other as it was, so whatever starts or ends a link check has to update toolbar and popup
    // alike.
    QAction* ResultsPopupCheckLinks = nullptr;
    // Pairs with ResultsPopupCheckLinks in the popup and with LinksStopBtn on the toolbar, which
    // makes four actions whose enabled state depends on whether a link check is running.
    QAction* ResultsPopupStopCheckingLinks = nullptr;
    QAction* ResultsPopupResetLinkCache = nullptr;
    // If this item is checkable, its tick lives in the action alone; it does not filter
    // LinksListView by itself. Code that changes the tick with setChecked emits toggled but not
    // triggered, so a handler connected to triggered does not run for a change made from code.
    QAction* ResultsPopupShowOnlyBadLinks = nullptr;
    // One of two actions for the same panel, this one to show it and HideLinkInfoPanel to hide it;
    // the status bar has the same kind of pair in the table rows ViewStatusBar and HideStatusBar.
    // When the panel is shown or hidden by another route, a tick on this action has to be brought
    // into line by code.
    QAction* ViewLinkInfoPanel = nullptr;
    // The panel's own popup, LinkInfoPanelPopupMenu, is a table row and so can exist before this
    // action does. Test this pointer rather than the menu before using it.
    QAction* HideLinkInfoPanel = nullptr;
    // The column items are kept in the array that follows, where the index is the column number.
    // It has eight slots, 0 to 7, and slot 3 stays null even once the others are made, so at most
    // seven actions exist. A loop over the array has to test each entry, and closing the gap would
    // shift columns 4 to 7 onto the wrong items.
    QMenu* LinksColumns = nullptr;
    /// The column items of Show Columns by column; Status (3) has none.
    std::array<QAction*, 8> LinksColumnItems{};

    // ---- the View menu's toggles made with the window layout ----
    QAction* ViewFullScreen = nullptr;
    // The menu's counterpart of the toolbar row ViewSplitViewBtn. The button comes from the
    // control tables while this item is made with the window layout, so one can be set while the
    // other is still null; code that keeps their ticks equal has to test both pointers.
    QAction* ViewSplitView = nullptr;
    // Pairs with the toolbar row ViewHorzSplitBtn in the same way. ViewSplitView and this item are
    // two separate actions, and no QActionGroup for them is kept in this struct, so do not count
    // on one being unticked when the other is ticked without looking at the code that makes them.
    QAction* ViewHorzSplit = nullptr;
    // Grouped with the View menu's toggles despite the Options in its name. No toolbar button in
    // the tables matches it, so it is the one action to update when the setting changes.
    QAction* OptionsSyntaxHighlighting = nullptr;
    // Both this item and its button, ViewExternalBtn, are members of this group. That differs from
    // full screen and the two splits, whose buttons are table rows, so here neither of the pair
    // can be assumed from a finished table build.
    QAction* ViewExternalViewer = nullptr;
    // A separate QAction from ViewExternalViewer, with its own enabled and checked state; a change
    // to the viewer setting has to reach both.
    QAction* ViewExternalBtn = nullptr;
    /// The drag-and-drop tool window; null until made.
    QWidget* DragDropWindow = nullptr;
    /// Validate > Validate Style Sheet with TopStyle; null unless TopStyle was found when the menu was built.
    QAction* ValidateStyleSheetwithTopStyle1 = nullptr;

    // ---- a check running on the worker thread: its Stop (Escape too), shown only while it runs, and the timer
    // of its elapsed seconds in the status bar ----
    QAction* StopValidation = nullptr;
    // The visible side of StopValidation: both have to be shown when a check starts and hidden
    // when it ends, on every way out including failure, or a Stop would stay on screen with
    // nothing to stop. Qt treats a hidden QAction as disabled too, so a shortcut on the action
    // does not fire between checks and the key stays free for other uses.
    QToolButton* StopValidationButton = nullptr;
    // Ticks in the main thread's event loop while the check runs on the worker, so the seconds
    // shown stand still if the main thread blocks. QTimer sends one timeout for several it missed,
    // so the number of ticks is no measure of the time passed; that has to come from a clock. It
    // is the one plain QTimer here, the other timers being ZolTimer. It has to be stopped when the
    // check ends, or the status bar would go on counting.
    QTimer* CheckElapsedTimer = nullptr;

    /// The colour dialog of Insert Color (a child of the window): made on first use, kept for the window's life.
    QColorDialog* tagColorDialog = nullptr;

    // ---- the View menu's submenus and toggles, the docks of the results window and the Open Documents popup,
    // made by buildDockItems ----
    QMenu* ViewEditorSubmenu = nullptr;
    // A submenu. The gutter toggles themselves are divided: ViewGutter, ViewLineNumbers,
    // ViewFoldBar, ViewBookmarkGutter and ViewWrapBookmark are table rows, while the submenu and
    // ViewAllGutterBars are made later by buildDockItems. Code that runs between the two finds the
    // toggles but no submenu to look in.
    QMenu* ViewGutterBars = nullptr;
    // Covers several toggles at once, so its own tick, if it has one, goes out of date as soon as
    // a single bar is switched. Code that changes one bar has to work this item out again from the
    // others.
    QAction* ViewAllGutterBars = nullptr;
    // Counterpart of the toolbar row ViewSymbolsBtn. The names differ by more than the Btn suffix,
    // so a search for ViewSpecialSymbols does not turn up the button, whose tick has to be kept
    // equal to this one.
    QAction* ViewSpecialSymbols = nullptr;
    // The two ruler items have no toolbar button in the tables, unlike most of the editor toggles
    // around them, so each ruler has a single action to keep up to date.
    QAction* ViewHorzRuler = nullptr;
    QAction* ViewVertRuler = nullptr;
    // Word wrap is spread over several actions: ViewWordWrap, OptionsWordWrap and
    // OptionsWordWrapBtn are table rows, while this item and OptionsWrapAtMargin are made by
    // buildDockItems. A change to the wrap settings that sets just one of them leaves the others
    // showing the old state.
    QAction* ViewWordWrapAtMargin = nullptr;
    // The Options menu's partner of ViewWordWrapAtMargin. They are two QAction objects, so the
    // tick has to be set on both; when doing so from a toggled handler, block signals or compare
    // first, though setChecked with an unchanged value emits nothing and so ends the exchange by
    // itself.
    QAction* OptionsWrapAtMargin = nullptr;
    // Concerns the tabs of the editor area, where the tables list two strips, LMDTabControl1 and
    // LMDTabControl2, besides MainPageControl. It is not to be confused with the tabs of the
    // results window, whose toggles are the ViewResultsPages members.
    QAction* ViewEditorMainTabs = nullptr;
    // One action although the editor area has two document tab strips, so a setting taken from it
    // that is applied to LMDTabControl1 alone would leave the second strip different.
    QAction* ViewMultiLineTabs = nullptr;
    // Its toolbar partner is the table row LineHighlightButton, which follows neither the View
    // prefix nor the Btn suffix used by the others. Look for both names when changing how the
    // highlight is switched.
    QAction* ViewLineHighlighting = nullptr;
    // The submenu for the toolbar toggles. ViewToolbarsMain is a table row, while the Editor and
    // File toggles are members here, so a loop or a block that handles the three toolbars draws
    // its pointers from both places and has to test each for null.
    QMenu* ViewToolbars = nullptr;
    QAction* ViewToolbarsEditor = nullptr;
    QAction* ViewToolbarsFile = nullptr;
    // All and None act on a set of toggles, the same pattern as the rows ViewInsertersAll and
    // ViewInsertersNone. After either one the individual toggles have to show the new state, since
    // changing a toolbar's visibility does not tick a separately made QAction.
    QAction* ViewToolbarsAll = nullptr;
    QAction* ViewToolbarsNone = nullptr;
    // The image lists in the tables come in more than one size under separate names, for example
    // V11EditorIcons and V11EditorIcons32x32. They are distinct objects, so an icon added to one
    // list has to be added to its larger partner at the same index if both are read by index.
    QAction* ViewToolbarsLargeIcons = nullptr;
    // Movability in Qt is a property of each QToolBar, not of the window as a whole.
    // MainToolbarSPX, FileToolbarSPX and EditorToolbarSPX each have to be set if the lock is to
    // hold for all three.
    QAction* ViewToolbarsLockToolbars = nullptr;
    // Its parent by name, ViewMenus, and its neighbour ViewMenusDynamicHelp are table rows, while
    // this toggle and ViewMenusTag are made by buildDockItems. The submenu can therefore exist
    // before it has all its items.
    QAction* ViewMenusDragAndDrop = nullptr;
    // Named for the Tags menu, which is the table row TagsMenu. That menu's place in the menu bar
    // is shown or hidden through its menuAction(), not by setVisible on the QMenu.
    QAction* ViewMenusTag = nullptr;
    // The submenu for the window toggles that follow. The panels they stand for, such as
    // MessagePanelSPX and OpenDockablePanelSPX, are table rows, so the panels are built separately
    // from the items that show them.
    QMenu* ViewWindows = nullptr;
    // A plain QAction keeps its own tick and does not follow the panel. When the Message Window is
    // closed, docked elsewhere or hidden along with its host, code has to set this tick again, or
    // the next click would ask for the state the panel is already in.
    QAction* ViewMessage = nullptr;
    // For the dockable structure window, whose panel is StructureDockablePanelSPX and whose edit
    // is LMDStructureEdit2. The results window has a structure page of its own with
    // LMDStructureEdit, switched by ViewResultsPagesStructure. Mixing up the two toggles hides the
    // wrong view.
    QAction* ViewStructure = nullptr;
    // Goes with OpenDockablePanelSPX and its list, OpenedListView. The items of that list's popup
    // are the Opened members further down, so the parts of this one window carry three different
    // name prefixes.
    QAction* ViewOpenDocuments = nullptr;
    // The toolbar has a partner for this one, the row ViewShell1Btn, whose tick has to match. The
    // tables hold no such button for the second shell window.
    QAction* ViewShell1 = nullptr;
    // The second shell window has this toggle alone, so code copied from the first should drop the
    // button part: there is no ViewShell2Btn.
    QAction* ViewShell2 = nullptr;
    // The submenu for the pages of the results window. The tables list ten sheets for that window,
    // and eight of them have a toggle here; MessagesSheet and ErrorsSheet have none, so no item of
    // this group can hide those two.
    QMenu* ViewWindowsResultsWindowTabs = nullptr;
    // First of the eight page toggles, which follow the order of the sheets in the results table
    // from WarningsSheet to ScratchSheet. They start at the third sheet, so a page number cannot
    // serve directly as a position among the toggles: WarningsSheet is number 2 counting from 0,
    // while its toggle is number 0.
    QAction* ViewResultsPagesWarnings = nullptr;
    // Stands for LineSheet and its list, ResultsLineListView. It has nothing to do with
    // ViewLineNumbers or ViewLineHighlighting, which belong to the editor.
    QAction* ViewResultsPagesLine = nullptr;
    // Stands for GroupedSheet. The tree listed with that sheet is called ResultsTreeViewNew, a
    // name that does not mention grouping, so search for the tree under that name.
    QAction* ViewResultsPagesGrouped = nullptr;
    // Hides or shows the page only as far as code acts on it; whether the accessibility check
    // itself runs is a separate matter with its own action, OptionsEnableAccessibilityChecking.
    // Code should not read one from the other.
    QAction* ViewResultsPagesAccessibility = nullptr;
    // Stands for StylesSheet with StyleMessagesTreeView. As with accessibility, the check has its
    // own action, OptionsEnableCSSChecking, so an unticked page does not mean that style checking
    // is off.
    QAction* ViewResultsPagesStyles = nullptr;
    // Stands for LinksSheet, with LinksListView, LinksPanel and ResultsLinksToolbar listed beside
    // it. The toolbar's actions are separate objects and keep their enabled state while the page
    // is hidden, so hiding the page does not end a link check.
    QAction* ViewResultsPagesLinks = nullptr;
    // The page inside the results window, StructureSheet, with TagCountListView and
    // LMDStructureEdit. ViewStructure is the toggle of the separate dockable window.
    QAction* ViewResultsPagesStructure = nullptr;
    // Stands for ScratchSheet and its two edits, LMDScratchPad1Edit and LMDScratchPad2Edit. The
    // five-minute timer calls saveScratchPads on every tick that gets past its first test for
    // closing, without looking at this toggle, so the pads have to stay valid and readable while
    // the page is hidden.
    QAction* ViewResultsPagesScratch = nullptr;
    // There is an All item but no None, unlike the toolbars and the inserters. After it runs, the
    // eight toggles above each have to be ticked, as nothing links them to it automatically.
    QAction* ViewResultsTabsAll = nullptr;
    // Separate from ViewRefreshShellWindows, a table row, and from ResultsPopupRefreshView, which
    // buildResultsPopup makes. Each of the three has its own handler connection and enabled state.
    QAction* ViewRefreshMainWindow = nullptr;
    QAction* OptionsConfigurationShowAdvanced = nullptr;
    // Carries the prefix of the results popup but is made by buildDockItems, so after
    // buildResultsPopup alone it may still be null. It names the same window as ViewMessage; the
    // two ticks are independent and have to be set together.
    QAction* ResultsPopupOptionsShowMessageWindow = nullptr;
    // The name tells nothing of the role, as with the rows SpTBXItem1, SpTBXItem2, SpTBXItem8,
    // SpTBXItem10 and SpTBXItem11 in the tables. Read buildDockItems for its text and handler, and
    // do not infer a link between these items from their numbers.
    QAction* SpTBXItem9 = nullptr;
    QAction* RevalidateLastDocument1 = nullptr;
    // The Open Documents popup is divided as well: OpenDocsPopup and OpenedSave are table rows,
    // while the five Opened items here are added later. Code that enables the popup's items for
    // the selected document has to cover both places.
    QAction* OpenedClose = nullptr;
    QAction* OpenedCopyPath = nullptr;
    QAction* OpenedRefresh = nullptr;
    // Acts on the open documents as a set by its name, while the neighbouring items concern the
    // one picked in the list. An empty selection is thus no reason by itself to disable it along
    // with them.
    QAction* OpenedValidateAll = nullptr;
    // Concerns the layout of the list rather than a document, so its state does not depend on what
    // is selected in OpenedListView.
    QAction* OpenedAutoSize = nullptr;
    // First of four toolbar partners of File commands. The menu items FileNew, FileReload,
    // FileReloadAll and FileClose are table rows, while their buttons are made by buildDockItems;
    // the buttons for open and save are table rows themselves. Whoever greys out a File command
    // has to test the button pointer separately from the menu item's.
    QAction* FileNewBtn = nullptr;
    QAction* FileReloadBtn = nullptr;
    // Kept apart from FileReloadBtn because the two can be enabled under different conditions: one
    // depends on the active document, the other on the whole set of open ones.
    QAction* FileReloadAllBtn = nullptr;
    // Partner of FileClose. FileCloseAll and FileCloseComplete have no button among these members,
    // so they have just their menu item to update.
    QAction* FileCloseBtn = nullptr;
    /// The sides of the results window where the Message Window may dock (a host nested in ResultsPanel).
    DockSite* ResultWindowLeftDock = nullptr;
    // Sides of the results window only; LeftDockSite, RightDockSite and BottomDockSite in the
    // tables are other sites, and the names differ by little. As the host is nested in
    // ResultsPanel, both sites go when that panel is destroyed, and a window docked in one is
    // hidden whenever the panel is. The struct has no site for the top or the bottom of the
    // results window, so code that maps a dock side to a site has to handle those two values
    // itself.
    DockSite* ResultWindowRightDock = nullptr;
};
