// targetlist_fuzz.cpp - libFuzzer target for target-list files in each of their three forms.
//
// The first byte chooses the form the rest is read as: 0 the bytes alone (the reader detects the form), 1 with an
// XML declaration in front, 2 with the older text form's head line, 3 with a very old "File: " line. The bytes
// are read as a file (encoding detection and decoding included) and then as a target list; a read that fails
// leaves the list empty. A list that loads is written back into a node tree, printed and read again. The
// process-wide string lists are emptied after each input, when no target is left.
#include "batch/targetlistfile.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "fuzz/privatescramblekey.h"
#include "program/batchwizclass.h"
#include "support/filestorew.h"
#include "support/kxnodeclassw.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace {

constexpr const char* kHeads[] = {"", "<?xml version=\"1.0\"?>\n", "<ZOLBATCHWIZARDTARGETLIST>\n", "File: /x\n"};

/// Prints list and options as the writer stores them.
void printList(BatchTargetList& list, const batchwizclass2& options, FileStoreW& out) {
    KXNodeClassW document;
    KXNodeClassW* root = document.addChild(u"zolbatchwizardtargetlist", 0);
    root->setAttributeValue(u"version", u"8", KXNodeClassW::kAttrAddMissing);
    if (options.saveToNode(*root) != 0) std::abort();
    for (BatchWizTargetClass* target : list) target->saveToNode(*root);
    KXNodeClassW::KXNodeprintNodeTreeArgs args;
    args.target = &out;
    args.flags = KXNodeClassW::KXNodeprintNodeTreeArgs::kPlainDeclaration;
    root->printNodeTree(args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzzsupport::usePrivateScrambleKey("zollist");
    std::string bytes = kHeads[data[0] & 3];
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file) return 0;
    FileStoreW source;
    if (loadFileFromStream(source, &file, /*close=*/true, -1, FileStoreW::kLoadSniffCharset) != 1) {
        if (file) std::fclose(file);
        return 0;
    }
    {
        BatchTargetList list;
        batchwizclass2 options;
        ErrorStoreW errors;
        std::uint32_t notices = 0;
        const int result = readTargetListLines(list, source, nullptr, options, &notices, &errors);
        if (result != kListLoaded && list.inarray != 0) std::abort();   // nothing kept half-read
        if (result == kListLoaded) {
            FileStoreW printed;
            printList(list, options, printed);
            BatchTargetList again;
            batchwizclass2 againOptions;
            // The XML reader takes some malformed names (a quoted name, a value without quotes) that its
            // writer prints back as they were, which the reader then refuses: a list read from such a file need
            // not read back, but one that does holds the same targets.
            const int back = readTargetListLines(again, printed, nullptr, againOptions, nullptr, nullptr);
            if (back == kListLoaded ? again.inarray != list.inarray : again.inarray != 0) std::abort();
        }
    }
    clearTargetStringPools();
    clearRequestStringLists();
    return 0;
}
