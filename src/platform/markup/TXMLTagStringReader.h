#pragma once

#include "TXMLTagReader.h"

#include <QByteArray>

// The character source over one byte string. Its operations are final and
// inline so that the parser over it runs without virtual calls.
class TXMLTagStringReader final : public TXMLTagReader
{
public:
    explicit TXMLTagStringReader(QByteArray text) : m_text(std::move(text)) {}

    bool Match(QByteArrayView literal) override
    {
        const TReaderState state = SaveState();
        bool matched = true;
        for (const char c : literal) {
            matched = m_current == uchar(c);
            Advance();
            if (!matched || AtEnd())
                break;
        }
        if (!matched)
            RestoreState(state);
        return matched;
    }
    bool AtEnd() const override { return m_position > m_text.size(); }
    void DropState(const TReaderState &) override {}
    void Advance() override
    {
        if (m_position > m_text.size()) {
            m_current = 0;
        } else {
            m_current = uchar(m_text.constData()[m_position - 1]);
            ++m_position;
        }
    }
    void Next() override
    {
        if (AtEnd())
            RaiseEndOfData();
        Advance();
    }
    void RestoreState(const TReaderState &state) override
    {
        m_position = state.position;
        m_current = state.current;
    }
    TReaderState SaveState() const override { return {m_position, m_current}; }
    uchar Current() const override { return m_current; }

    void Parse(TTagNode &root) override;

    [[noreturn]] static void RaiseEndOfData();

private:
    QByteArray m_text;
    qsizetype m_position = 1;  // 1-based index of the next byte to read
    uchar m_current = 0;
};
