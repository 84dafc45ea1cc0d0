// flashlineclass.cpp - FlashLineClass, a temporary highlight of one editor line.
#include "editor/flashlineclass.h"

#include <QTimer>

FlashLineClass::FlashLineClass() = default;

FlashLineClass::~FlashLineClass() = default;
