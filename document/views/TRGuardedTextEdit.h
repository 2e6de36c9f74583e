// Text editors that take only what they can paste. Qt 6.4's text control
// reads the first of a source's formats unchecked, so a clipboard nobody owns
// (it offers no format at all) or such a drop crashes a plain QTextEdit or
// QPlainTextEdit. Every text view of the designer stands on these.
#pragma once

#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

// Whether a source has anything a text editor could read.
inline bool TRMimeDataHasFormats(const QMimeData* source)
{
    return source && !source->formats().isEmpty();
}

template <class Edit>
class TRGuardedPaste : public Edit {
public:
    using Edit::Edit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return TRMimeDataHasFormats(source) && Edit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (TRMimeDataHasFormats(source))
            Edit::insertFromMimeData(source);
    }
};

// The sheets' text fields (promoted in their layouts).
class TRGuardedTextEdit : public TRGuardedPaste<QTextEdit> {
public:
    using TRGuardedPaste<QTextEdit>::TRGuardedPaste;
};

class TRGuardedPlainTextEdit : public TRGuardedPaste<QPlainTextEdit> {
public:
    using TRGuardedPaste<QPlainTextEdit>::TRGuardedPaste;
};
