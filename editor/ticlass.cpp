// ticlass.cpp - ticlass and tiextraclass, one item of a text inserter and its rarely used extra part, read from one
// "tag" element of the inserter's configuration file, and the filling of an inserter toolbar from the items.
#include "editor/ticlass.h"

#include "core/char16.h"
#include "core/exception.h"
#include "core/numbercheck.h"
#include "editor/inserterhost.h"
#include "platform/ui/menubartoolbar.h"
#include "support/kxnodeclassw.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <memory>
#include <vector>
#include <string_view>
#include <utility>

namespace {

constexpr char16_t kTab = 9;
constexpr char16_t kCr = 13;
constexpr char16_t kBs = 8;

/// Longest caption a menu shows; a longer one is cut with an ellipsis (the item keeps its whole text).
constexpr qsizetype kCaptionMaxCharacters = 120;

std::unique_ptr<StrStoreW> textOf(std::u16string_view value) { return std::make_unique<StrStoreW>(value); }

/// The attributes an item reads; every other one is left out.
enum class Attribute { Caption, Command, Flags, Hint, Image, InsertText, Menu, Submenu, Prepend, Append, ShiftPrepend,
                       ShellExecute, ShellParams, ShellFlags, Unknown };

Attribute attributeOf(std::u16string_view name) {
    static const std::pair<std::u16string_view, Attribute> kNames[] = {
        {u"caption", Attribute::Caption},         {u"command", Attribute::Command},
        {u"flags", Attribute::Flags},             {u"hint", Attribute::Hint},
        {u"image", Attribute::Image},             {u"inserttext", Attribute::InsertText},
        {u"menu", Attribute::Menu},               {u"submenu", Attribute::Submenu},
        {u"prependeachline", Attribute::Prepend}, {u"appendeachline", Attribute::Append},
        {u"shiftprependtext", Attribute::ShiftPrepend}, {u"shellexecute", Attribute::ShellExecute},
        {u"shellparams", Attribute::ShellParams}, {u"shellflags", Attribute::ShellFlags},
    };
    for (const auto& [text, attribute] : kNames)
        if (text == name) return attribute;
    return Attribute::Unknown;
}

tiextraclass& extraOf(ticlass& item) {
    if (!item.extra) item.extra = std::make_unique<tiextraclass>();
    return *item.extra;
}

void removeCharacters(StrStoreW& text, std::u16string_view which) {
    std::u16string kept;
    kept.reserve(text.length);
    for (char16_t c : text.view())
        if (which.find(c) == std::u16string_view::npos) kept.push_back(c);
    if (kept.size() != text.length) text = StrStoreW(std::u16string_view(kept));
}

void decodeEscapesOf(StrStoreW& text) {
    if (text.view().find(u'\\') == std::u16string_view::npos) return;
    std::u16string decoded(text.view());
    decodeInserterEscapes(decoded);
    text = StrStoreW(std::u16string_view(decoded));
}

/// A caption as a menu shows it: "&" is no mnemonic here, and a huge text is cut.
QString menuCaption(std::u16string_view raw, std::u16string_view prefix = {}) {
    QString caption = QString::fromUtf16(prefix.data(), static_cast<qsizetype>(prefix.size()));
    const auto size = static_cast<qsizetype>(raw.size());
    caption += QString::fromUtf16(raw.data(), std::min(size, kCaptionMaxCharacters));
    if (size > kCaptionMaxCharacters) caption += QChar(0x2026);
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

void setItemOf(QAction* entry, ticlass* item) { entry->setData(QVariant::fromValue(static_cast<void*>(item))); }

/// What a menu holds, in file order, until it first opens: an item (a menu item or a separator) or a submenu.
struct Slot {
    ticlass* item = nullptr;
    QMenu* submenu = nullptr;
};
using Slots = std::vector<Slot>;

void addEntry(QMenu& menu, ticlass& item, MenuBarToolBar& toolbar, InserterHost* host) {
    if (item.flags & ticlass::kSeparator) {
        menu.addSeparator();
        return;
    }
    // Text, item and image are set before the entry joins its menu: each change after that is announced again.
    auto* entry = new QAction(menuCaption(item.caption->view(), item.shiftPrependText ? u"\u2022 " : u""), &menu);
    setItemOf(entry, &item);
    if (host && item.image) entry->setIcon(host->inserterImage(item.image));
    menu.addAction(entry);
    if (host) QObject::connect(entry, &QAction::triggered, &toolbar, [host, entry] { host->InserterItemClick(entry); });
}

/// Builds the drop-downs and submenus of one toolbar: each container found by its caption once, then by a map.
/// A drop-down or submenu gets its entries when it first opens, so a file of thousands of items costs little
/// until its menus are used.
class MenuBuilder {
public:
    MenuBuilder(MenuBarToolBar& toolbar, InserterHost* host) : toolbar_(toolbar), host_(host) {}

    QMenu* target(const ticlass& item) {
        const std::u16string_view menu = item.menu ? item.menu->view() : std::u16string_view();
        const std::u16string_view path = item.submenuPath ? item.submenuPath->view() : std::u16string_view();
        // Consecutive items of one submenu go on into the same one.
        if (previous_ && !path.empty() && path == previousPath_ && menu.size() == previousMenu_.size() &&
            asciiEqualNoCase(menu, previousMenu_))
            return previous_;
        QMenu* container = topLevel(menu);
        std::u16string_view rest = path;
        while (true) {
            if (rest.starts_with(u"->")) rest.remove_prefix(2);
            if (rest.empty()) break;
            const std::size_t cut = rest.find(u"->");
            const std::u16string_view level = rest.substr(0, cut);
            rest = cut == std::u16string_view::npos ? std::u16string_view() : rest.substr(cut + 2);
            container = submenu(container, level);
        }
        previous_ = container;
        previousMenu_.assign(menu);
        previousPath_.assign(path);
        return container;
    }

    /// item goes into menu when the menu first opens.
    void add(QMenu* menu, ticlass* item) { slotsOf(menu).push_back(Slot{item, nullptr}); }

private:
    QMenu* topLevel(std::u16string_view caption) {
        auto [place, added] = containers_.try_emplace({nullptr, std::u16string(caption)}, nullptr);
        if (added) {
            place->second = toolbar_.menus()->addMenu(menuCaption(caption));
            watch(place->second, true);
        }
        return place->second;
    }

    QMenu* submenu(QMenu* container, std::u16string_view caption) {
        auto [place, added] = containers_.try_emplace({container, std::u16string(caption)}, nullptr);
        if (added) {
            place->second = new QMenu(menuCaption(caption), container);
            slotsOf(container).push_back(Slot{nullptr, place->second});
            watch(place->second, false);
        }
        return place->second;
    }

    /// The slots of menu, filled into it (once) when it is about to show.
    Slots& slotsOf(QMenu* menu) {
        auto [place, added] = slots_.try_emplace(menu);
        if (added) {
            place->second = std::make_shared<Slots>();
            QObject::connect(menu, &QMenu::aboutToShow, menu,
                             [menu, held = place->second, &toolbar = toolbar_, host = host_] {
                                 for (const Slot& slot : *held) {
                                     if (slot.submenu) menu->addAction(slot.submenu->menuAction());
                                     else addEntry(*menu, *slot.item, toolbar, host);
                                 }
                                 held->clear();
                             },
                             Qt::SingleShotConnection);
        }
        return *place->second;
    }

    /// Hovers in a menu show the hint of the entry; a drop-down that closes gives the caption back.
    void watch(QMenu* menu, bool topLevel) {
        if (!host_) return;
        InserterHost* host = host_;
        QObject::connect(menu, &QMenu::hovered, &toolbar_, [host](QAction* entry) {
            host->showInserterItemHint(entry, true);
        });
        if (topLevel)
            QObject::connect(menu, &QMenu::aboutToHide, &toolbar_, [host, entry = menu->menuAction()] {
                host->showInserterItemHint(entry, false);
            });
    }

    MenuBarToolBar& toolbar_;
    InserterHost* host_;
    std::map<std::pair<const QMenu*, std::u16string>, QMenu*> containers_;
    std::map<const QMenu*, std::shared_ptr<Slots>> slots_;
    QMenu* previous_ = nullptr;
    std::u16string previousMenu_;
    std::u16string previousPath_;
};

}  // namespace

ticlass::~ticlass() = default;

void decodeInserterEscapes(std::u16string& text) {
    std::size_t out = 0;
    for (std::size_t in = 0; in < text.size(); ++in) {
        char16_t c = text[in];
        if (c == u'\\' && in + 1 < text.size()) {
            const char16_t next = text[in + 1];
            const char16_t decoded = next == u'\\' ? u'\\' : next == u'b' ? kBs : next == u'r' ? kCr
                                   : next == u't' ? kTab : 0;
            if (decoded) {
                c = decoded;
                ++in;
            }
        }
        text[out++] = c;
    }
    text.resize(out);
}

std::unique_ptr<ticlass> ticlass::fromNode(const KXNodeClassW& tag) {
    auto item = std::make_unique<ticlass>();
    bool imageGiven = false;
    // Read in place, in order, so the last of a repeated attribute wins.
    tag.peekAttributes([&](std::u16string_view name, const StrStoreW* value) {
        if (!value) return;
        const Attribute which = attributeOf(name);
        const std::u16string_view text = value->view();
        const auto number = [value] { return getIntAndEnd(value->c_str(), nullptr); };
        switch (which) {
        case Attribute::Caption: item->caption = textOf(text); break;
        case Attribute::Command: item->command = number(); break;
        case Attribute::Flags: item->flags = static_cast<std::uint32_t>(number()); break;
        case Attribute::Hint: item->hint = textOf(text); break;
        case Attribute::Image:
            item->image = number();
            imageGiven = true;
            break;
        case Attribute::InsertText: item->insertText = textOf(text); break;
        case Attribute::Menu: item->menu = textOf(text); break;
        case Attribute::Submenu: item->submenuPath = textOf(text); break;
        case Attribute::Prepend: extraOf(*item).prependEachLine = StrStoreW(text); break;
        case Attribute::Append: extraOf(*item).appendEachLine = StrStoreW(text); break;
        case Attribute::ShiftPrepend: item->shiftPrependText = text.empty() ? nullptr : textOf(text); break;
        case Attribute::ShellExecute: extraOf(*item).shellExecute = textOf(text); break;
        case Attribute::ShellParams: extraOf(*item).shellParams = textOf(text); break;
        case Attribute::ShellFlags: extraOf(*item).shellFlags = static_cast<std::uint32_t>(number()); break;
        case Attribute::Unknown: break;
        }
    });
    if (!imageGiven) item->image = item->command == kCommandReload ? kImageReload : 0;
    item->finish();
    return item;
}

void ticlass::finish() {
    if (flags & kImpliesKeepCase) flags |= kKeepCase;
    if (insertText) decodeEscapesOf(*insertText);
    if (extra) {
        decodeEscapesOf(extra->prependEachLine);
        decodeEscapesOf(extra->appendEachLine);
    }
    if (flags & kSeparator) {
        caption = textOf(u"-");
    } else {
        if (!caption) caption = textOf(u"");
        if (caption->isEmpty()) {
            if (insertText && !insertText->isEmpty()) *caption = *insertText;
            else if (const StrStoreW* shell = shellCommand()) *caption = *shell;
            removeCharacters(*caption, std::u16string_view(u"\t\r\b", 3));
        }
        if (!hint || hint->isEmpty()) {
            std::u16string plain(caption->view());
            std::erase(plain, u'|');
            hint = textOf(plain);
        }
    }
}

const StrStoreW* ticlass::getDisplayHint() {
    if (displayHint || !hint) return displayHint;
    if (hint->view().find(u'&') == std::u16string_view::npos) {
        displayHint = hint.get();
    } else {
        std::u16string doubled;
        for (char16_t c : hint->view()) {
            doubled.push_back(c);
            if (c == u'&') doubled.push_back(c);
        }
        ownDisplayHint = textOf(doubled);
        displayHint = ownDisplayHint.get();
    }
    return displayHint;
}

const StrStoreW* ticlass::shellCommand() const noexcept {
    return extra && extra->shellExecute && !extra->shellExecute->isEmpty() ? extra->shellExecute.get() : nullptr;
}

void ticlass::ConstructMenu2(MenuBarToolBar* toolbar, PointerArrayManagerT<ticlass>* items, InserterHost* host) {
    if (!items) throw Exception(u"ticlass::ConstructMenu2(): array is NULL");
    if (!toolbar) throw Exception(u"ticlass::ConstructMenu2(): toolbar is NULL");
    toolbar->clearMenus();
    MenuBuilder builder(*toolbar, host);
    for (std::uint32_t i = 0; i < items->inarray; ++i) {
        ticlass* item = (*items)[i];
        if (!item) continue;
        QMenu* target = builder.target(*item);
        if ((item->flags & kSeparator) || (item->caption && !item->caption->isEmpty())) {
            builder.add(target, item);
            continue;
        }
        // An item without a caption gives itself to its container: its hint and image can be set from the file.
        QAction* container = target->menuAction();
        setItemOf(container, item);
        if (host && item->image) container->setIcon(host->inserterImage(item->image));
    }
}

std::u16string inserterItemHint(const ticlass& item, bool menuItem) {
    std::u16string hint(item.hint ? item.hint->view() : std::u16string_view());
    if (menuItem && item.shiftPrependText)
        hint += joinText({u" (SHIFT prepends \"", item.shiftPrependText->view(), u"\")"});
    return hint;
}

ticlass* inserterItemOf(const QAction* entry) {
    return entry ? static_cast<ticlass*>(entry->data().value<void*>()) : nullptr;
}
