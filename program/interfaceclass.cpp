// interfaceclass.cpp - interfaceclass, the interface settings.
#include "program/interfaceclass.h"

#include "platform/base/registrystore.h"
#include "program/screenplace.h"
#include "program/volatileclass.h"
#include "support/kxregistryexw.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

/// The default file filters in the order they are added; each goes to the front, so the list ends up sorted
/// by name with "All Files (*.*)" first.
constexpr const char16_t* kDefaultFileFilters[] = {
    u"XML Files (*.xml,*.xsd)",
    u"WML Files (*.wml)",
    u"Web Files (*.css;*.htm;*.html;*.php;*.php?;*.asp;*.xht;*.?html;*.shtm;*.asa;*.?spx;*.js;*.jsp;*.cfm;*.cfml;"
    u"*.dwt;*.smi;*.smil;*.tpl;*.wml;*.appcache;*.json;*.htaccess)",
    u"VBScript Files (*.vb;*.vbs;*.bas)",
    u"Text Files (*.txt)",
    u"SMIL Files (*.smi;*.smil)",
    u"RealText Files (*.rt)",
    u"PHP/ASP/JSP/CFM Files (*.php;*.php?;*.asa;*.asp;*.?spx;*.jsp;*.cfm;*.cfml)",
    u"Perl Files (*.perl;*.pl;*.pls,*.plx;*.pm;*.cgi)",
    u"Pascal/Delphi Files (*.pas)",
    u"JavaScript Files (*.js)",
    u"HTML Files (*.htm;*.html;*.xht;*.?html;*.shtm;*.tpl)",
    u"Graphic Files (*.bmp;*.gif;*.jpg;*.jpeg;*.png)",
    u"CSV Files (*.csv)",
    u"CSS Files (*.css)",
    u"C/C++ Files (*.c;*.cpp;*.h;*.hpp)",
    u"All Files (*.*)",
};

/// Insert at the front, remove every other entry with the same name before "(" ignoring case, keep the older
/// entry's text.
constexpr std::uint32_t kDefaultFilterFlags = 0x1B;

/// Count argument of the string list's registry calls: as many as "NumberOfStrings" says.
constexpr int kStoredCount = -2;

}  // namespace

// The early returns let the settings be built without a GUI application or a screen; the result
// then holds the MainFormPlace defaults 10, 10, 780 and 580. The full screen size decides which
// rule applies, while the work area, which leaves out taskbars and the like, gives the extents.
MainFormPlace primaryScreenPlace() {
    if (!QGuiApplication::instance()) return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect work = screen->availableGeometry();
    return defaultMainFormPlace(screen->size().width(), screen->size().height(), work.width(), work.height());
}

// Each axis is decided separately and the limits are strict: a screen width of 1023 keeps left 10
// and width 780, 1024 does not. A 1920 by 1080 screen with a 1920 by 1040 work area gives left 20,
// width 1880, top 20 and height 1000.
MainFormPlace defaultMainFormPlace(int screenWidth, int screenHeight, int workWidth, int workHeight) noexcept {
    MainFormPlace place;
    if (screenWidth > 1023) {
        place.left = 20;
        place.width = workWidth - 2 * place.left;
    }
    if (screenHeight > 767) {
        place.top = 20;
        place.height = workHeight - 2 * place.top;
    }
    return place;
}

// The list limits are set before buildFileFilters runs, because that call loads and fills
// fileFilters. Both pointers are only handed on to it and are not kept.
interfaceclass::interfaceclass(KXRegistryExW* registry, volatileclass* runtimeState)
    : SelectedFolder(u"/"), SelectedFolder2(u"/"), fileFilterText(u""), LastOpenFileFolder(u""),
      LastSaveFileFolder(u""), ResultsWindowFontName(u""), spareText1(u""), spareText2(u"") {
    const MainFormPlace place = primaryScreenPlace();
    MainFormLeft = place.left;
    MainFormTop = place.top;
    MainFormWidth = place.width;
    MainFormHeight = place.height;
    recentFiles.maxCount = 15;
    openFromWebAddresses.maxCount = 30;
    userAgents.maxCount = 30;
    acceptLanguages.maxCount = 30;
    userNames.maxCount = 20;
    passwords.maxCount = 20;
    postData.maxCount = 30;
    recentFolders.maxCount = 15;
    browserList.maxCount = 20;
    // The 17 defaults count towards this limit, which leaves room for three filters with other
    // names.
    fileFilters.maxCount = 20;
    BatchWizardFormPosition.setString(u"1,4,40,40,650,600,");
    buildFileFilters(registry, runtimeState);
}

void interfaceclass::buildFileFilters(KXRegistryExW* registry, volatileclass* runtimeState) {
    // One pass: a database that stays locked costs one busy time-out here, not one per filter.
    const RegistryPass pass;
    // A list that cannot be read starts empty; the defaults below make it usable either way.
    if (!fileFilters.loadFromRegistry(registry, RegistryRoot::CurrentUser, kFileFiltersKey, kStoredCount, 0)) {
        fileFilters.clear();
    }
    // This runs after the load so that stored entries are the older ones, whose text wins: a
    // stored "Text Files (*.txt;*.log)" keeps both patterns and only moves.
    for (const char16_t* filter : kDefaultFileFilters) fileFilters.addStringEx2(filter, nullptr, kDefaultFilterFlags);
    // With a null runtimeState a failed save has no further effect. Either way the filter text is
    // still built from the list in memory.
    if (!fileFilters.saveToRegistry(registry, RegistryRoot::CurrentUser, kFileFiltersKey, kStoredCount, 0) &&
        runtimeState) {
        runtimeState->requestQuit();
    }
    buildFilterText();
}

// Text and indexes are made in one pass because an index is a position in this text. With just the
// defaults in the list, "All Files" is 1, "CSS Files" 3, "Text Files" 13 and "Web Files" 15. An
// index whose name is not found keeps its former value, so call this again after each change to
// fileFilters.
void interfaceclass::buildFilterText() {
    struct KnownFilter {
        const char16_t* prefix;
        std::int32_t interfaceclass::*index;
    };
    static constexpr KnownFilter kKnown[] = {
        {u"CSS Files", &interfaceclass::cssFilesFilterIndex},
        {u"CSV Files", &interfaceclass::csvFilesFilterIndex},
        {u"HTML Files", &interfaceclass::htmlFilesFilterIndex},
        {u"JavaScript Files", &interfaceclass::javaScriptFilesFilterIndex},
        {u"PHP/ASP/JSP/CFM Files", &interfaceclass::phpFilesFilterIndex},
        {u"Text Files", &interfaceclass::textFilesFilterIndex},
        {u"Web Files", &interfaceclass::webFilesFilterIndex},
        {u"XML Files", &interfaceclass::xmlFilesFilterIndex},
    };
    bool found[std::size(kKnown)] = {};
    fileFilterText.setString(u"");
    std::int32_t used = 0;
    for (const StringArrayStoreObject* entry : fileFilters) {
        const std::u16string_view text = entry->text.view();
        // For "CSS Files (*.css)" the pattern becomes "*.css" and the text gains "CSS Files
        // (*.css)|*.css".
        const std::size_t open = text.find(u'(');
        if (open == std::u16string_view::npos) continue;
        StrStoreW pattern(std::u16string_view(text.substr(open + 1)));
        pattern.trim();
        if (pattern.length == 0 || pattern.view().back() != u')') continue;
        pattern.removeLastChars(1);
        if (used > 0) fileFilterText.append(u"|");
        fileFilterText.append(entry->text);
        fileFilterText.append(u"|");
        fileFilterText.append(pattern);
        // Skipped entries never get here, so the count stays equal to the entry's 1-based place in
        // the text.
        ++used;
        for (std::size_t k = 0; k < std::size(kKnown); ++k) {
            // The match is case-sensitive and needs only the beginning of the entry; found makes
            // the first match win over later ones.
            if (found[k] || !text.starts_with(kKnown[k].prefix)) continue;
            found[k] = true;
            this->*kKnown[k].index = used;
        }
    }
}

// An empty name fits types 8, 11, 13, 22 and 40, but not type 1 or the default case, which then
// give the web files index. With just the default filters, type 8 gives 13 for "notes.txt" and 15
// for "notes.md".
std::int32_t interfaceclass::getFilterIndex(std::int32_t fileType, const StrStoreW& fileName) const {
    const bool empty = fileName.isEmpty();
    std::int32_t index = 0;
    switch (fileType) {
    case 1:
        // No dot is required before the ending, so "page.shtml" and "page.xhtml" fit too.
        if (fileName.endsWithNoCase(u"html") || fileName.endsWithNoCase(u"htm")) index = htmlFilesFilterIndex;
        break;
    case 8:
        if (empty || fileName.endsWithNoCase(u".txt")) index = textFilesFilterIndex;
        break;
    case 11:
        if (empty || fileName.endsWithNoCase(u".css")) index = cssFilesFilterIndex;
        break;
    case 13:
        if (empty || fileName.endsWithNoCase(u".js")) index = javaScriptFilesFilterIndex;
        break;
    case 22:
        if (empty || fileName.endsWithNoCase(u".xml")) index = xmlFilesFilterIndex;
        break;
    case 40:
        if (empty || fileName.endsWithNoCase(u".csv")) index = csvFilesFilterIndex;
        break;
    default:
        if (fileName.endsWithNoCase(u".php")) index = phpFilesFilterIndex;
        break;
    }
    // Real indexes start at 1, so 0 can stand for "nothing chosen".
    return index != 0 ? index : webFilesFilterIndex;
}
