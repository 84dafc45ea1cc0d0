// accesskeys.cpp - one access key per menu level.
#include "platform/ui/accesskeys.h"

#include <QAction>
#include <QMenu>

#include <set>
#include <vector>

namespace {

/// Where caption's access-key "&" stands; -1 without one.
qsizetype accessKeyMarker(const QString& caption) {
    // Stopping one short of the end keeps the look at the next character in range, so a lone "&"
    // at the very end is no marker. Callers may therefore read the character after a marker
    // unchecked.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) continue;
        // Both halves of the pair are passed over, or the second would count as a marker:
        // "&&&Save" gives 2, not 1.
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;  // a shown ampersand
            continue;
        }
        return i;
    }
    return -1;
}

// The test for position 0 comes first, since the others read the character before it.
bool startsWord(const QString& text, qsizetype at) {
    return at == 0 || text[at - 1].isSpace() || text[at - 1] == QLatin1Char('/') || text[at - 1] == QLatin1Char('(');
}

}  // namespace

QChar accessKeyOf(const QString& caption) {
    const qsizetype marker = accessKeyMarker(caption);
    return marker < 0 ? QChar() : caption[marker + 1].toLower();
}

// The first pass claims the key of every first holder before any repeat is moved, so a moved key
// cannot take one that a later item holds. "&Save", "&Sort", "&Open" claim s and o; "Sort" then
// finds S and o taken and becomes "So&rt".
QStringList withUniqueAccessKeys(const QStringList& captions) {
    QStringList result = captions;
    std::set<char16_t> used;
    std::vector<qsizetype> repeated;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar key = accessKeyOf(result[i]);
        if (key.isNull()) continue;
        if (used.insert(key.unicode()).second) continue;
        repeated.push_back(i);
    }
    for (const qsizetype i : repeated) {
        QString caption = result[i];
        // The old marker goes first, so the positions below count in the bare caption, and a
        // caption that finds no free character simply stays without a key.
        caption.remove(accessKeyMarker(caption), 1);
        const qsizetype tab = caption.indexOf(QLatin1Char('\t'));
        const qsizetype end = tab < 0 ? caption.size() : tab;
        qsizetype chosen = -1;
        for (const bool wordStartsOnly : {true, false}) {
            for (qsizetype at = 0; at < end && chosen < 0; ++at) {
                const QChar c = caption[at];
                if (!c.isLetterOrNumber() || (wordStartsOnly && !startsWord(caption, at))) continue;
                // A letter right after a shown "&&" would read as part of it.
                if (at > 0 && caption[at - 1] == QLatin1Char('&')) continue;
                if (used.count(c.toLower().unicode()) == 0) chosen = at;
            }
            if (chosen >= 0) break;
        }
        if (chosen >= 0) {
            used.insert(caption[chosen].toLower().unicode());
            caption.insert(chosen, QLatin1Char('&'));
        }
        result[i] = caption;
    }
    return result;
}

void makeAccessKeysUnique(const QList<QAction*>& level) {
    QList<QAction*> items;
    QStringList captions;
    for (QAction* item : level) {
        if (!item || item->isSeparator() || !item->isVisible()) continue;
        items << item;
        captions << item->text();
    }
    // The result keeps the order and length of captions, so index i is the same item in all three
    // lists.
    const QStringList unique = withUniqueAccessKeys(captions);
    for (qsizetype i = 0; i < items.size(); ++i)
        if (unique[i] != captions[i]) items[i]->setText(unique[i]);
}

void keepAccessKeysUnique(QMenu* menu) {
    if (!menu) return;
    makeAccessKeysUnique(menu->actions());
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { makeAccessKeysUnique(menu->actions()); });
}
