// programlinks.cpp - the maker's support form and online help pages, and the default user agents.
#include "program/programlinks.h"

#include "core/char16.h"
#include "core/strstorew.h"
#include "engine/include/zolengine_ids.h"
#include "platform/ui/opendocument.h"
#include "program/enginebinding.h"

#include "zolvane_version.h"

#include <cstdint>
#include <string>

namespace {

constexpr const char16_t* kSupportFormBase = u"https://www.brackenfold.com/zolvane/support/";
constexpr const char16_t* kOnlineHelpBase = u"https://www.brackenfold.com/zolvane/help/";
constexpr const char16_t* kFirstAgent = u"Zolvane/" ZOLVANE_VERSION_SHORT " (https://www.brackenfold.com/)";
constexpr const char16_t* kSecondAgent = u"Zolvane (https://www.brackenfold.com/)";

std::u16string urlEncoded(const std::u16string& text) {
    StrStoreW encoded;
    encoded.urlEncode(text.c_str(), 0);
    return encoded.toU16String();
}

/// Through the engine when its library is bound, else through the desktop. This platform has no application
/// window to name, so the engine is given none (0).
void openAddress(const std::u16string& address) {
    if (auto displayHelp = engineEntryPoints().ZOLDisplayHelpW) {
        displayHelp(0, ZOLENGINE_OPEN_WITH_PROGRAM, address.c_str(), 0);
        return;
    }
    openDocument(nullptr, address.c_str(), 0);
}

}  // namespace

std::u16string programVersionText() { return zolversion::kReleaseText; }

std::u16string supportFormAddress() {
    return std::u16string(kSupportFormBase) + u"?s=Ask+a+Question&v=" + urlEncoded(programVersionText());
}

void openSupportForm() { openAddress(supportFormAddress()); }

int openHelpTopic(int topic, const char16_t* name) {
    if (topic < 0 || !name || !*name) return 0;
    openAddress(std::u16string(kOnlineHelpBase) + u"?m=" + decimalText(topic) + u"&h=" + urlEncoded(name) + u"&v=" +
                urlEncoded(programVersionText()));
    return 1;
}

const char16_t* defaultUserAgent(bool withVersion) noexcept { return withVersion ? kFirstAgent : kSecondAgent; }
