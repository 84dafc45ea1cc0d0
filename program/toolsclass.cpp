// toolsclass.cpp - toolsclass, the tool settings.
#include "program/toolsclass.h"

toolsclass::toolsclass() : LastToolFile(u""), LastValidateToolFile(u"") {}
