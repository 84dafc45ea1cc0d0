// inserterclass.cpp - inserterclass, one text inserter: a menu bar of snippets described by a configuration file.
#include "editor/inserterclass.h"

#include "program/prgclass.h"

#include <QToolBar>

inserterclass::inserterclass() : configFile(u""), registryKeyName(u""), caption(u""), toolbarName(u"") {}

inserterclass::~inserterclass() = default;

const char16_t* inserterclass::defaultFileName(std::int32_t kind) noexcept {
    switch (kind) {
    case kHtml: return u"taginsertercfg.txt";
    case kCss: return u"cssinsertercfg.txt";
    case kUser: return u"userinsertercfg.txt";
    case kJavaScript: return u"javascriptinsertercfg.txt";
    case kPhp: return u"phpinsertercfg.txt";
    default: return nullptr;
    }
}

void loadInserters(PointerArrayManagerT<inserterclass>* inserters, std::uint32_t flags) {
    if (!inserters || !(flags & kLoadInsertersDefaultFiles)) return;
    const StrStoreW* dataFolder = prg ? &prg->globalConfig.dataFolder : nullptr;
    for (inserterclass* inserter : *inserters) {
        if (!inserter->configFile.isEmpty() && inserter->configFile.equalsNoCase(u"\\") == 0) continue;
        const char16_t* name = inserterclass::defaultFileName(inserter->kind);
        if (!name) continue;
        StrStoreW path(dataFolder ? *dataFolder : StrStoreW(u""));
        path.append(u"/");
        path.append(name);
        inserter->configFile = std::move(path);
    }
}
