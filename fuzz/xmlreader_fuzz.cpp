// xmlreader_fuzz.cpp - libFuzzer target for the XML reader, fed the way a file reaches it.
//
// The input bytes are read as a file (encoding detection and decoding included), parsed as a document, and
// the tree is then walked the ways its callers walk it: attribute values decoded, copied, printed, and the
// printed text read again.
#include "core/strstorew.h"
#include "support/filestorew.h"
#include "support/kxnodeclassw.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::uint32_t kDocument = KXNodeClassW::kLoadStart | KXNodeClassW::kLoadAsChildren;

void touchValues(const KXNodeClassW& node) {
    if (const auto* attributes = node.attributes()) {
        for (const KXNodeAttributeStoreW* a : *attributes) a->getValue();
        node.getAttributeInt(u"version", KXNodeClassW::kFindNoCase);
    }
    for (std::uint32_t i = 0; i < node.childCount(); ++i) touchValues(*node.child(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) return 0;
    FileStoreW source;
    if (loadFileFromStream(source, &file, /*close=*/true, -1, FileStoreW::kLoadSniffCharset) != 1) {
        if (file) std::fclose(file);
        return 0;
    }

    KXNodeClassW root;
    root.loadNodeTree(source, kDocument);
    touchValues(root);

    KXNodeClassW copy;
    copy = root;

    FileStoreW printed;
    KXNodeClassW::KXNodeprintNodeTreeArgs args;
    args.target = &printed;
    args.flags = KXNodeClassW::KXNodeprintNodeTreeArgs::kPlainDeclaration;
    copy.printNodeTree(args);

    KXNodeClassW again;
    again.loadNodeTree(printed, kDocument);
    return 0;
}
