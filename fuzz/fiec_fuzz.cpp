// fiec_fuzz.cpp - libFuzzer target for the "<FIEC>" blocks of a web request, fed the way a target-list file
// reaches them.
//
// The input bytes are read as a file (encoding detection and decoding included) and every block is read from its
// lines in turn. Each request read is then stored in both forms and read back, which must give the same request:
// the block through its lines, the element through its attributes. Both process-wide lists are emptied after each
// input, when no request is left, so that long runs do not pile up agents.
#include "core/char16.h"
#include "document/fileinfoextraclass.h"
#include "fuzz/privatescramblekey.h"
#include "program/programlinks.h"
#include "support/filestorew.h"
#include "support/kxnodeclassw.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace {

std::u16string credential(const fileinfoextraclass& request, bool password) {
    if (!request.credentials) return {};
    return (password ? request.credentials->password : request.credentials->username).toU16String();
}

/// A text as an attribute value carries it: up to its first zero unit (the element keeps none).
std::u16string_view asAttribute(std::u16string_view text, bool throughNode) {
    return throughNode ? text.substr(0, text.find(u'\0')) : text;
}

/// Whether an agent is left out of both forms: none, empty, or the first default agent in any letter case.
bool agentLeftOut(const StrStoreW* agent) {
    if (!agent || agent->isEmpty()) return true;
    const std::u16string_view standard = defaultUserAgent(/*withVersion=*/true);
    const std::u16string_view text = agent->view();
    if (text.size() != standard.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (char16ToLower(text[i]) != char16ToLower(standard[i])) return false;
    }
    return true;
}

/// again, read back from a stored form of first, must carry first's stored fields. The element keeps texts up
/// to their first zero unit, except the scrambled credentials, which it keeps whole.
void expectStoredAlike(const fileinfoextraclass& first, const fileinfoextraclass& again, bool throughNode) {
    const auto same = [throughNode](std::u16string_view a, std::u16string_view b) {
        return asAttribute(a, throughNode) == b;
    };
    bool alike = same(first.url.view(), again.url.view()) &&
                 same(first.acceptLanguage.view(), again.acceptLanguage.view()) && first.flags == again.flags &&
                 credential(first, false) == credential(again, false);
    const bool passwordStored = first.flags & fileinfoextraclass::kSendCredentials;
    alike = alike && (passwordStored ? credential(first, true) : std::u16string()) == credential(again, true);
    if (!first.postData) {
        alike = alike && !again.postData;
    } else if (asAttribute(first.postData->view(), throughNode) == u"(none)") {
        alike = alike && !again.postData;  // cut at a zero unit, the body reads as the GET mark
    } else {
        alike = alike && again.postData && same(first.postData->view(), again.postData->view());
    }
    if (agentLeftOut(first.agent)) {
        alike = alike && again.agent == agentStrings().find(defaultUserAgent(/*withVersion=*/true));
    } else {
        alike = alike && again.agent && same(first.agent->view(), again.agent->view());
    }
    if (!alike) std::abort();
}

void roundTrip(const fileinfoextraclass& request) {
    FileStoreW lines;
    writeFIEC(request, lines);
    std::uint32_t next = 0;
    const std::unique_ptr<fileinfoextraclass> fromBlock = readFIEC(lines, 0, &next);
    if (!fromBlock || next != lines.inarray) std::abort();
    expectStoredAlike(request, *fromBlock, /*throughNode=*/false);

    KXNodeClassW node;
    node.setAttribute(u"fiec", nullptr);
    request.SaveToNode(node);
    const std::unique_ptr<fileinfoextraclass> fromNode = fileinfoextraclass::LoadFromNode(&node);
    if (!fromNode) std::abort();
    expectStoredAlike(request, *fromNode, /*throughNode=*/true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzzsupport::usePrivateScrambleKey("zolfiec");
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) return 0;
    FileStoreW source;
    if (loadFileFromStream(source, &file, /*close=*/true, -1, FileStoreW::kLoadSniffCharset) != 1) {
        if (file) std::fclose(file);
        return 0;
    }
    std::uint32_t first = 0;
    while (first < source.inarray) {
        std::uint32_t next = first;
        const std::unique_ptr<fileinfoextraclass> request = readFIEC(source, first, &next);
        if (!request) break;
        if (next <= first) std::abort();
        roundTrip(*request);
        first = next;
    }
    clearRequestStringLists();
    return 0;
}
