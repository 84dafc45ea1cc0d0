// parserclass.cpp - parserclass, one editor file type, and the saving of the file-type list.
#include "editor/parserclass.h"

parserclass::parserclass()
    : Description(u""), key(u""), FileExtensions(u""), schemePath(u""), schemeFile(u""),
      Delimiters(u"{}+-*()=,;><$[]^|'\"") {}

int saveFileTypes(PointerArrayManagerT<parserclass>* fileTypes, const char16_t* keyPath) {
    (void)fileTypes;
    (void)keyPath;
    return 0;
}
