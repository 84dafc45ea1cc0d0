// twizoptform.h - TWizOptForm, the batch options dialog: the program-wide batch settings on a tree of pages.
//
// The dialog edits a private copy of the settings, taken afresh at each showing; check boxes change the copy at
// once, OK reads the edit fields with their limits and copies the result back. Only the CSS and footer browse
// buttons store into the program's settings at once. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "program/batchwizclass.h"

class TWizOptForm : public QDialog {
public:
    /// Bits of showRequest, each cleared when used.
    static constexpr std::uint32_t kShowToolPage = 0x1;    ///< the Tool to Use page with the tool list focused
    static constexpr std::uint32_t kShowLimitsPage = 0x2;  ///< the Limits page

    /// The pages, in the order of the page stack.
    enum Page { kPageBlank, kPageLimits, kPageMisc, kPageFileOptions, kPageLinks, kPageFormat, kPageInclude,
                kPageTool, kPageWhenDone, kPageWhenRunning };

    explicit TWizOptForm(QWidget* owner);
    /// Stores the placement.
    ~TWizOptForm() override;
    TWizOptForm(const TWizOptForm&) = delete;
    TWizOptForm& operator=(const TWizOptForm&) = delete;

    std::uint32_t showRequest = kShowLimitsPage;
    /// The copy being edited.
    batchwizclass settings;

    /// Fills the dialog from the program's settings and shows it modally; the dialog's result.
    int execute();
    /// The showing's set-up: the copy, the lists, every control, the page asked for.
    void fillFromSettings();
    /// Reads the edits into the copy with their limits and notices, then copies it to the program's settings.
    void storeOptions();

    /// The page shown, the header's text and the help topic of the page shown.
    Page currentPage() const;
    std::u16string headerText() const;
    const char16_t* helpTopic() const;
    /// Selects the tree node of that path (parents joined with " > "); false when there is none.
    bool selectNode(const std::u16string& path);
    /// The explanation under the tool list.
    std::u16string explanationText() const;
    /// The tool list's code for a tool text (1 for any text not in the list) and back.
    static std::uint32_t toolCode(std::u16string_view text);
    static std::u16string toolText(std::uint32_t code);

    void BrowseReportFileClick();
    void BrowseCssFileClick();
    void BrowseFooterFileClick();

private:
    struct Ui;
    void buildPages();
    void onNodeChanged();
    void onToolChanged();
    void onMultiPageClicked(bool checked);
    void updateMultiPageControls();
    /// A file dialog for an option file; empty when cancelled.
    std::u16string browse(const char16_t* filter, const char16_t* title, const char* suffix, const StrStoreW& start);

    std::unique_ptr<Ui> ui;
};
