// fileinfoclass.cpp - fileinfoclass, one open document.
#include "document/fileinfoclass.h"

fileinfoclass::~fileinfoclass() = default;

void fileinfoclass::showLinkSummary(std::uint32_t /*flags*/) {}
