// accesskeys.h - one access key per menu level: the captions of a level reworked so that no two of its items share
// the letter Alt reaches them by.
#pragma once

#include <QChar>
#include <QList>
#include <QStringList>

class QAction;
class QMenu;

/// The access key of caption ("&Save" gives 's'), in lower case; a null QChar without one. "&&" is a shown
/// ampersand, not a key.
QChar accessKeyOf(const QString& caption);

/// captions (one menu level, in order) with every access key used once: the first item keeps its key, a later
/// item that repeats one moves its "&" to a letter or digit of its caption no item uses yet (a word's first
/// letter before any other), or loses its key when none is left. The text after a tab (a shortcut shown) is not
/// used. Captions without a key stay as they are.
QStringList withUniqueAccessKeys(const QStringList& captions);

/// Gives the visible items of one level (separators and hidden items aside) unique access keys.
void makeAccessKeysUnique(const QList<QAction*>& level);

/// makeAccessKeysUnique for menu now, and again each time it is about to show (after the handlers connected
/// before, which may fill it).
void keepAccessKeysUnique(QMenu* menu);
