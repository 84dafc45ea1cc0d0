// fileassociations.cpp - the shell registration of the web file types.
#include "editor/fileassociations.h"

bool removeFileAssociations(QWidget* /*window*/, std::uint32_t /*flags*/) { return true; }
