// fileassociations.cpp - the shell registration of the web file types.
#include "editor/fileassociations.h"

void addFileAssociations(QWidget* /*window*/, int /*ask*/, std::uint32_t /*flags*/) {}

bool removeFileAssociations(QWidget* /*window*/, std::uint32_t /*flags*/) { return true; }

void restoreSourceViewer(QWidget* /*window*/, std::uint32_t /*flags*/) {}

void setSourceViewer(QWidget* /*owner*/) {}
