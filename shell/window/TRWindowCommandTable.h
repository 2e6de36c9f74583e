// The document window's menu commands, each defined once: the menu items
// that show it (title, keys, the tag or class their action carries) and who
// takes it. The menus are built from this table, and the responder walk and
// validation read it; a command no row names is taken by nobody.
#pragma once

#include "TRCommandNames.h"
#include "TRWindowController.h"

#include <QKeySequence>
#include <QVariant>

#include <vector>

struct TRWindowController::Command {
    // The platform theme's keys for a standard command (the usual ones where
    // the theme has none), or keys of our own.
    struct Keys {
        QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
        QKeyCombination combination{};
        Keys() = default;
        Keys(QKeySequence::StandardKey key) : standard(key) {}
        Keys(QKeyCombination keys) : combination(keys) {}
        QKeySequence sequence() const;
    };
    struct Item {
        const char* title; // in the "Localizable" table
        Keys keys = {};
        QVariant data = {}; // what the command reads off its action: a tag, an item class
        const char* toolTitle = nullptr; // also on the tool bar, under this title
    };
    enum Menu { File, Edit, Items, Arrange, Format, Records, Help };

    QLatin1String name;
    Menu menu;
    std::vector<Item> items;
    bool separatorBefore = false;
    bool checkable = false;
    // Who takes it, in the order asked: a focused text field or editor in
    // place takes the editing commands by itself; then the canvas while it
    // is in the focus chain (it validates by name, this performs); then the
    // window; then a handler another piece installed (setCommandHandler).
    void (*canvas)(TRDocumentView& view, QAction* sender) = nullptr;
    bool (*windowValidates)(const TRWindowController& window, QAction* sender) = nullptr;
    void (*windowPerforms)(TRWindowController& window, QAction* sender) = nullptr;
    bool byHandler = false;
};
