// resultswindowservices.h - ResultsWindowServices, the results window as the document model sees it: which page
// is active, the pages' tabs, and the views the model fills (lists, trees, structure views, message pane). Which
// view shows and how a list is sorted are the window's: the model says what it wants, by page.
//
// Part of the main window's services (MainWindowServices::resultsWindow), implemented by TZOLQEForm. The views it
// hands out belong to the window; callers fill them and never keep them. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class EditDocument;
class EditView;
class HtmlTreeView;
class Panel;
class QAbstractItemView;
class QString;
class ReportListView;
class Splitter;

/// The pages of the results window the document model tells apart.
enum class ResultsPage { None, Messages, Errors, Warnings, Line, Grouped, Styles, Accessibility, Links, Structure };

class ResultsWindowServices {
public:
    /// The active page of the results window; None without one, or for a page not listed.
    virtual ResultsPage activeResultsPage() const = 0;
    /// Whether page is one of the results window's visible pages.
    virtual bool isResultsPageVisible(ResultsPage page) const = 0;
    /// Sets the tab image of page (-1: none) and, with a caption, its text; nothing for None or a missing page.
    virtual void setResultsTab(ResultsPage page, int image, const QString* caption) = 0;
    /// The list of page: Messages (the main list), Errors, Warnings, Line, Links or Structure (the element
    /// counts); null for the other pages or when the window has none.
    virtual ReportListView* resultsList(ResultsPage page) const = 0;
    /// Appends a row to the list of page (see resultsList): caption in the first column, columns in the ones after
    /// it, image (-1: none) and data (what choosing the row leads to). Nothing without the list.
    virtual void addResultRow(ResultsPage page, const std::u16string& caption,
                              const std::vector<std::u16string>& columns, int image, void* data) = 0;
    /// The message tree of page: Grouped, Accessibility or Styles; null for the other pages or when missing.
    virtual HtmlTreeView* resultsTree(ResultsPage page) const = 0;
    /// The panel shown in a view's place while the document is not checked; null when none.
    virtual Panel* notValidatedPanel() const = 0;
    /// Shows the view of page (its list or tree; for Structure the splitter holding the element counts) when
    /// checked, hiding the not-validated panel. Otherwise ends an update of the page's list in progress, hides
    /// the view and shows the not-validated panel in its place with the results hint, and empties the message
    /// pane. Nothing for None or a page whose view the window lacks.
    virtual void showResultsView(ResultsPage page, bool checked) = 0;
    /// Sorts the list of page (see resultsList) stably by key: in the message order for the message lists and
    /// the Line list, the link order for Links, the element order for Structure. False when the window has no
    /// such list.
    virtual bool sortResultsList(ResultsPage page, std::int32_t key) = 0;
    /// The text of the results window's message pane; null when none.
    virtual EditDocument* resultsMessageDocument() const = 0;
    /// The structure views: 0 the Structure page's, 1 the dockable structure panel's; null when missing.
    virtual EditView* structureView(int which) const = 0;
    /// The prompt the structure views show while nothing was checked; null when none.
    virtual EditDocument* structurePrompt() const = 0;
    /// The Structure page's splitter (the element counts beside the structure); null when none.
    virtual Splitter* structureSplitter() const = 0;
    /// Whether the dockable structure panel shows.
    virtual bool structurePanelVisible() const = 0;
    /// Shows "NA" in the Links page's two labels (the link and its absolute address).
    virtual void resetLinkLabels() = 0;
    /// Gives a results list or tree the window's click, double-click, Enter and copy-key handlers; a view that
    /// has them keeps them (no second set). Nothing for null.
    virtual void attachResultsViewEvents(QAbstractItemView* view) = 0;

protected:
    ResultsWindowServices() = default;
    ~ResultsWindowServices() = default;
    ResultsWindowServices(const ResultsWindowServices&) = delete;
    ResultsWindowServices& operator=(const ResultsWindowServices&) = delete;
};
