#pragma once

#include "WordRange.h"

#include <memory>

class TParagraph;

// A field: its begin, separator and end characters and the code and result between them.
class TWordField
{
public:
    TWordField(TWordDocument *document, TStory *story, int begin) ;
    TWordRangePtr Code() const;
    TWordRangePtr Result() const;
    bool ShowCodes() const;
    void SetShowCodes(bool show);
    int Type() const; // Wd::FieldPage, Wd::FieldNumPages, or Wd::FieldEmpty for others
    void Delete();
    TWordRangePtr Range() const;

private:
    struct Marks { int begin = -1, separate = -1, end = -1; };
    Marks marks() const;
    TWordDocument *m_document;
    TStory *m_story;
    TWordRangePtr m_anchor; // collapsed at the begin character
};

class TWordFields
{
public:
    explicit TWordFields(TWordRangePtr range) : m_range(std::move(range)) {}
    int Count() const;
    std::shared_ptr<TWordField> Item(int index) const; // 1-based, in order of their begin characters
    // Adds a field at `range` (replacing it): type −1 takes `text` as the whole
    // code; other types put their keyword before `text`.
    std::shared_ptr<TWordField> Add(TWordRangePtr range, int type = Wd::FieldEmpty, const QString &text = QString(),
                                    bool preserveFormatting = false);

    // Positions of the begin characters of the fields in [a, b) of a story.
    static QList<int> begins(TStory &story, int a, int b);

private:
    // The begin characters, worked out once for a state of the story.
    struct Cache
    {
        quint64 revision = 0;
        int a = -1, b = -1;
        QList<int> begins;
    };
    const QList<int> &list() const;
    TWordRangePtr m_range;
    mutable std::shared_ptr<Cache> m_cache;
};
