// Small pieces the sheets share: the tags their buttons carry (a "tag"
// property set in the layout, also the ids within their button groups) and
// reading typed numbers.
#pragma once

#include <QButtonGroup>
#include <QObject>
#include <QString>
#include <QWidget>

// The "tag" property of a control; 0 without one.
int controlTag(const QObject* control);

// Gives each button of every button group under root its tag as its id.
void takeButtonTags(QWidget* root);

// Selects the group's button with the tag; with none, no button is checked.
void selectButtonWithTag(QButtonGroup* group, int tag);

// The typed text read as a number in the locale's symbols (the C form also
// counts); text that is no number, or no finite one, reads as 0.
double numberFromText(const QString& text);

// The text read as a whole 32-bit number; false for anything else.
bool wholeNumberFromText(const QString& text, int* value);
