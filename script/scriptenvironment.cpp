// scriptenvironment.cpp - the outside facts scripts read, behind seams.
#include "script/scriptenvironment.h"

#include "platform/base/folders.h"

std::u16string ScriptEnvironment::currentProgramFolder() const {
    return programFolder ? programFolder() : ::programFolder();
}

SystemTime ScriptEnvironment::currentLocalTime() const {
    return localTime ? localTime() : ::currentLocalTime();
}
