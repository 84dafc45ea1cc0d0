// programlinks.h - the maker's support form and online help pages, opened through the checking engine when it
// is bound and through the desktop otherwise, and the default user agents that name the product and its maker.
#pragma once

#include <string>

/// The editor's version as the maker's pages read it: "16.0304" (major, ".", minor, three-digit release).
std::u16string programVersionText();

/// The address of the maker's support form with the query "?s=Ask+a+Question&v=" and the URL-encoded version.
std::u16string supportFormAddress();

/// Opens supportFormAddress().
void openSupportForm();

/// 0 for a negative topic number or an empty (or null) name. Otherwise opens the maker's online help page
/// with "?m=" + number + "&h=" + URL-encoded name + "&v=" + URL-encoded version and returns 1.
int openHelpTopic(int topic, const char16_t* name);

/// The program's default User-Agent texts: the product, the version "16.03" and the maker's web address in
/// parentheses; without the version when withVersion is false. The web access hands them out
/// (getDefaultAgent); a new web request points at the first.
const char16_t* defaultUserAgent(bool withVersion) noexcept;
