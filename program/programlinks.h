// programlinks.h - the maker's web pages, built on one host setting that the update check shares, the public
// standards pages, and the default user agents that name the product (and its maker's site when one is set).
//
// The maker's host is "MakerHost" under "Software\Brackenfold\Zolvane v4" (the default user's value when the
// current user has none), read once and kept; it is empty unless an installer or the user sets it. While it is
// empty, or not a plain host name, every maker's address is empty and nothing opens them.
#pragma once

#include <string>

/// The maker's pages. Every address carries the query key "source" with the product's name.
enum class MakerPage {
    Home,                  ///< the product's home page
    Support,               ///< the support page
    SupportForum,          ///< the support forum
    WhatsNew,              ///< what is new in recent versions
    RecommendedResources,  ///< recommended resources
    Reference,             ///< the HTML and CSS reference; also "v" (see makerAddress)
    OnlineHelp,            ///< the online documentation of this version
    OnlineEdition,         ///< the home page of the online edition
};

/// Registry key and value of the maker's host.
inline constexpr const char16_t* kMakerHostKey = u"Software\\Brackenfold\\Zolvane v4";
inline constexpr const char16_t* kMakerHostValue = u"MakerHost";

/// The maker's host ("example.com" or "example.com:8443"), read from the registry on first use; empty when
/// none is set or the stored text is no plain host name (a scheme, path, user, query or blank makes it so).
/// Any thread.
std::u16string makerHost();
/// Reads the host setting again (after the registry changed); the user agents follow it.
void reloadMakerHost();
/// Takes host as the maker's host in place of the setting (empty, or no plain host name: none) until the next
/// reloadMakerHost; the user agents follow it. Tests set their host with it.
void setMakerHost(const std::u16string& host);
/// Whether text is a plain host name with an optional port: labels of letters, digits and "-" separated by
/// dots, at most 253 characters, then ":" and 1 to 5 digits.
bool isPlainHostName(const std::u16string& text);

/// The address of page on the maker's site: "https://" + host + the page's path + "?source=Zolvane"; the
/// reference page adds "&v=" + "ZOL" + "E" + "160304". Empty while no host is set.
std::u16string makerAddress(MakerPage page);

/// The editor's version as the maker's pages read it: "16.0304" (major, ".", minor, three-digit release).
std::u16string programVersionText();

/// The address of the maker's support form with the query "?s=Ask+a+Question&v=" and the URL-encoded version,
/// then "&source=Zolvane"; empty while no host is set.
std::u16string supportFormAddress();

/// Opens supportFormAddress(): true when it was handed on, false while no host is set.
bool openSupportForm();

/// 0 for a negative topic number or an empty (or null) name, and while no host is set. Otherwise opens the
/// maker's online help page with "?m=" + number + "&h=" + URL-encoded name + "&v=" + URL-encoded version and
/// returns 1.
int openHelpTopic(int topic, const char16_t* name);

/// Opens address through the engine's display call (35001) when its library is bound, else through the
/// desktop; nothing for an empty address. The engine is given no window (this platform has no application
/// window to name).
void openWebAddress(const std::u16string& address);

/// The program's default User-Agent texts: the product and the version "16.03", then the maker's web address
/// in parentheses when a host is set; without the version when withVersion is false. The texts live as long as
/// the process. The web access hands them out (getDefaultAgent); a new web request points at the first.
const char16_t* defaultUserAgent(bool withVersion) noexcept;
