// fileassociations.h - the shell registration of the web file types: the desktop entries through which the
// desktop offers this program for HTML, XHTML, CSS, PHP and text files.
#pragma once

#include <cstdint>

class QWidget;

/// Asks (ask 1) and adds the program's registration for the web file types, with a result message over window
/// (may be null). flags 0.
/// TODO(shell integration): the per-user desktop entries and MIME globs come with the shell integration; until
/// then nothing is registered and nothing is asked.
void addFileAssociations(QWidget* window, int ask, std::uint32_t flags);

/// Removes the program's registration for the web file types; flags 0 shows no result message (over window, may
/// be null). True when nothing of it is left.
/// TODO(shell integration): the per-user desktop entries and MIME globs come with the shell integration; until
/// then the program registers nothing, so there is nothing to remove.
bool removeFileAssociations(QWidget* window, std::uint32_t flags);

/// Restores the browser's previous view-source editor (flags 1: without asking). The browser's view-source
/// hook has no counterpart on this platform, so there is never anything to restore.
void restoreSourceViewer(QWidget* window, std::uint32_t flags);

/// Asks which program the browser's "View Source" opens and records it, with owner as the question's parent.
/// TODO(shell integration): comes with the shell integration; until then it asks nothing and changes nothing.
void setSourceViewer(QWidget* owner);
