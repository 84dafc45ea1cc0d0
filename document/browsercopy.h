// browsercopy.h - where the browser preview's copies of documents are written, the element that keeps their
// relative links pointing into the document's own folder, and the removal of copies an earlier run left behind.
//
// The copies live in a folder of this process inside the program's private temporary folder (mode 0700):
// "preview-" and the process id. A copy there is no longer beside its document, so relative links (images,
// style sheets, scripts) would resolve against the private folder: the copy gets a base element naming the
// document's folder. A run that ended abnormally leaves its folder behind, and its browser source
// ("~zol_WBSource-" and its process id, beside the folder); the next start removes every such folder and file
// whose process no longer runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// How the name of every preview copy begins ("~zol_wb_page.htm", "~zol_wb2_page.htm").
inline constexpr std::u16string_view kBrowserCopyPrefix = u"~zol_wb";

/// The blank page the browser shows when the current document has nothing to preview.
inline constexpr const char16_t* kBlankPageAddress = u"about:blank";

/// This process's preview folder, created (mode 0700) when missing; no trailing "/". A link or a file at its
/// name is removed and a folder made in its place, so the copies never go where a link points. Empty when there
/// is no private temporary folder or no folder of this user can be made there; then problem (in the second form)
/// gets the whole sentence why (the private temporary folder's own, privateTempFolder, when that is missing).
std::u16string browserCopyFolder();
std::u16string browserCopyFolder(std::u16string& problem);

/// Removes this process's preview folder with everything in it (at the program's end); nothing when it does not
/// exist.
void removeOwnBrowserCopies();

/// Removes the preview folders of processes that no longer run (and one left under this process's id by an
/// earlier run) with everything in them, and their browser sources with the part a save cut short. Nothing when
/// there is no private temporary folder.
void removeLeftoverBrowserCopies();

/// Where a base element goes into the UTF-8 text html so that the page's relative links resolve in the
/// document's folder: after the head start tag, else after the html start tag, else after a doctype or an XML
/// declaration, else at the start of a text that begins with markup. npos when the text has a base element of
/// its own or does not look like markup (a plain text file is left as it is).
std::size_t baseElementPosition(std::string_view html);

/// The base element for the folder (an absolute path, "/" added when missing): its file URL, escaped for a
/// double-quoted attribute. Empty when the folder has no file URL.
std::string baseElementFor(std::u16string_view folder);
