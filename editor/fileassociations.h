// fileassociations.h - the shell registration of the web file types: the desktop entries through which the
// desktop offers this program for HTML, XHTML, CSS, PHP and text files.
#pragma once

#include <cstdint>

class QWidget;

/// Removes the program's registration for the web file types; flags 0 shows no result message (over window, may
/// be null). True when nothing of it is left.
/// TODO(shell integration): the per-user desktop entries and MIME globs come with the shell integration; until
/// then the program registers nothing, so there is nothing to remove.
bool removeFileAssociations(QWidget* window, std::uint32_t flags);
