// xmlreader_fuzz.cpp - libFuzzer target for the XML reader, fed the way a file reaches it.
//
// The input bytes are read as a file (encoding detection and decoding included), parsed as a document, and
// the tree is then walked the ways its callers walk it: copied and printed while it is still packed, attribute
// values decoded (which builds the entries and lines), printed again, which must give the same lines, copied,
// printed, and the printed text read again.
#include "core/strstorew.h"
#include "support/filestorew.h"
#include "support/kxnodeclassw.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uint32_t kDocument = KXNodeClassW::kLoadStart | KXNodeClassW::kLoadAsChildren;

void touchValues(const KXNodeClassW& node) {
    if (const auto* attributes = node.attributes()) {
        for (const KXNodeAttributeStoreW* a : *attributes) a->getValue();
        node.getAttributeInt(u"version", KXNodeClassW::kFindNoCase);
    }
    node.textMulti();
    for (std::uint32_t i = 0; i < node.childCount(); ++i) touchValues(*node.child(i));
}

void print(const KXNodeClassW& node, FileStoreW& out) {
    KXNodeClassW::KXNodeprintNodeTreeArgs args;
    args.target = &out;
    args.flags = KXNodeClassW::KXNodeprintNodeTreeArgs::kPlainDeclaration;
    node.printNodeTree(args);
}

bool sameLines(const FileStoreW& a, const FileStoreW& b) {
    if (a.inarray != b.inarray) return false;
    for (std::uint32_t i = 0; i < a.inarray; ++i) {
        if (a[i]->view() != b[i]->view()) return false;
    }
    return true;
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
    KXNodeClassW packedCopy;
    packedCopy = root;
    FileStoreW packedPrint;
    print(root, packedPrint);
    touchValues(root);
    FileStoreW builtPrint;
    print(root, builtPrint);
    if (!sameLines(packedPrint, builtPrint)) std::abort();   // the packed tree printed otherwise

    KXNodeClassW copy;
    copy = root;
    FileStoreW printed;
    print(copy, printed);
    FileStoreW copyPrint;
    print(packedCopy, copyPrint);
    if (!sameLines(printed, copyPrint)) std::abort();

    KXNodeClassW again;
    again.loadNodeTree(printed, kDocument);
    return 0;
}
