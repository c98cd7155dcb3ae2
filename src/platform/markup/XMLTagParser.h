#pragma once

// The markup parser, written once over any character source. It is a
// template so that the string reader's inline operations are used directly;
// TXMLTagReader::Parse instantiates it over the virtual interface.

#include "TTagNode.h"
#include "TXMLTagReader.h"

#include "platform/core/BidError.h"
#include "platform/core/TextCodec.h"

#include <array>
#include <memory>
#include <vector>

namespace markup_detail {

QString FromBytes(const QByteArray &bytes);
[[noreturn]] void Raise(const QString &message);

inline bool IsSpace(uchar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool IsLetter(uchar c) { return uchar((c | 0x20) - 'a') < 26; }
inline bool IsNameStart(uchar c) { return IsLetter(c) || c == ':' || c == '_'; }

// Hands out shared copies of short byte strings that repeat (attribute and
// element names, values such as "0" and "false"), so that a parsed document
// does not allocate for each of them.
class TByteInterner
{
public:
    QByteArray Get(const QByteArray &bytes)
    {
        // Names and short values repeat; longer values (captions) rarely do.
        if (bytes.size() > 10)
            return QByteArray(bytes.constData(), bytes.size());
        uint h = 2166136261u;
        for (const char c : bytes)
            h = (h ^ uchar(c)) * 16777619u;
        QByteArray &slot = m_slots[h & (m_slots.size() - 1)];
        if (slot.size() != bytes.size() || slot != bytes)
            slot = QByteArray(bytes.constData(), bytes.size());
        return slot;
    }

private:
    std::array<QByteArray, 512> m_slots;
};

template <class Source>
class TXMLTagParser
{
public:
    explicit TXMLTagParser(Source &source) : s(source) {}

    void Parse(TTagNode &root)
    {
        s.Next();
        if (s.Match("<?xml")) {
            auto declaration = std::make_unique<TTagNode>(QByteArray("?xml"));
            for (;;) {
                SkipSpace();
                if (!ReadAttribute(*declaration))
                    break;
            }
            SkipSpace();
            if (!s.Match("?>"))
                Raise(QStringLiteral(u"XML declaration not terminated with \"?>\""));
            root.AddChild(std::move(declaration));
        }
        while (SkipSpace()) {
        }
        if (!ReadElement(root))
            Raise(QStringLiteral(u"Missing element"));
        while (SkipSpace()) {
        }
    }

private:
    bool SkipSpace()
    {
        bool skipped = false;
        while (IsSpace(s.Current())) {
            s.Advance();
            skipped = true;
            if (s.AtEnd())
                break;
        }
        return skipped;
    }

    // Reads a name into m_scratch; false (nothing consumed) when none starts here.
    bool ReadName()
    {
        uchar c = s.Current();
        if (!IsNameStart(c))
            return false;
        m_scratch.resize(0);
        do {
            m_scratch.append(char(c));
            s.Next();
            c = s.Current();
        } while (IsLetter(c));
        return true;
    }

    // Reads "<name" when it starts here; otherwise leaves the position alone.
    std::unique_ptr<TTagNode> ReadStartOfElement()
    {
        if (s.Current() != '<')
            return nullptr;
        const TReaderState state = s.SaveState();
        s.Next();
        if (!ReadName()) {
            s.RestoreState(state);
            return nullptr;
        }
        s.DropState(state);
        auto node = std::make_unique<TTagNode>(m_interner.Get(m_scratch));
        // Elements of one document tend to have as many attributes as the last one.
        node->ReserveAttributes(m_lastAttributeCount);
        return node;
    }

    bool ReadAttribute(TTagNode &node)
    {
        if (!ReadName())
            return false;
        QByteArray name = m_interner.Get(m_scratch);
        SkipSpace();
        if (s.Current() != '=')
            Raise(QStringLiteral(u"Equals sign missing in attribute"));
        s.Next();
        SkipSpace();
        const uchar quote = s.Current();
        if (quote != '"' && quote != '\'')
            Raise(QStringLiteral(u"Attribute \"") + FromBytes(name) + QStringLiteral(u"\" missing value"));
        s.Next();
        m_scratch.resize(0);
        for (uchar c = s.Current(); c != quote; c = s.Current()) {
            if (c == '<')
                Raise(QStringLiteral(u"Invalid character \"<\" in attribute value"));
            if (c == '&')
                m_scratch.append(ReadEntity());
            else
                m_scratch.append(char(c));
            s.Next();
        }
        s.Next();
        node.AddAttribute(std::move(name), m_interner.Get(m_scratch));
        return true;
    }

    char ReadEntity()
    {
        char entity[8];
        int length = 0;
        bool tooLong = false;
        for (;;) {
            const uchar c = s.Current();
            if (length < int(sizeof entity))
                entity[length++] = char(c);
            else
                tooLong = true;
            if (c == ';')
                break;
            s.Next();
        }
        const QByteArrayView text(entity, length);
        if (!tooLong) {
            if (text == "&lt;")
                return '<';
            if (text == "&gt;")
                return '>';
            if (text == "&apos;")
                return '\'';
            if (text == "&quot;")
                return '"';
            if (text == "&amp;")
                return '&';
        }
        Raise(QStringLiteral(u"UnKnown special character"));
    }

    // Reads the attributes and the end of a start tag. True when the element
    // has content (it ended with ">"), false for "/>".
    bool ReadRestOfStartTag(TTagNode &node)
    {
        for (;;) {
            SkipSpace();
            if (!ReadAttribute(node))
                break;
        }
        m_lastAttributeCount = qMin(node.AttributeCount(), 32);
        if (s.Current() == '/') {
            s.Next();
            if (s.Current() != '>')
                Raise(QStringLiteral(u"Tag not terminated properly"));
            // The closing ">" may be the last byte of the text.
            s.Advance();
            return false;
        }
        if (s.Current() != '>')
            Raise(QStringLiteral(u"Tag not terminated properly"));
        s.Next();
        return true;
    }

    // Reads one element with its content into `parent`, without recursion.
    // Elements nested deeper than TXMLTagReader::MaxDepth are refused.
    bool ReadElement(TTagNode &parent)
    {
        std::unique_ptr<TTagNode> element = ReadStartOfElement();
        if (!element)
            return false;
        std::vector<std::unique_ptr<TTagNode>> open;
        for (;;) {
            if (element) {
                if (ReadRestOfStartTag(*element)) {
                    if (open.size() >= size_t(TXMLTagReader::MaxDepth))
                        Raise(QStringLiteral(u"标记嵌套超过%1层，数据已损坏，不能读入。").arg(TXMLTagReader::MaxDepth));
                    open.push_back(std::move(element));
                } else {
                    (open.empty() ? parent : *open.back()).AddChild(std::move(element));
                    if (open.empty())
                        return true;
                }
            }
            // Content of the innermost open element: child elements, then its end tag.
            SkipSpace();
            element = ReadStartOfElement();
            if (element)
                continue;
            ReadEndTag(*open.back());
            std::unique_ptr<TTagNode> done = std::move(open.back());
            open.pop_back();
            (open.empty() ? parent : *open.back()).AddChild(std::move(done));
            if (open.empty())
                return true;
        }
    }

    void ReadEndTag(const TTagNode &node)
    {
        if (!s.Match("</") || !ReadName())
            Raise(QStringLiteral(u"No ending tag for ") + FromBytes(node.Name()));
        if (m_scratch != node.Name())
            Raise(QStringLiteral(u"End tag name \"") + FromBytes(m_scratch)
                  + QStringLiteral(u"\" does not match start tag name \"") + FromBytes(node.Name())
                  + QStringLiteral(u"\""));
        SkipSpace();
        if (s.Current() != '>')
            Raise(QStringLiteral(u"End tag missing \">\""));
        s.Advance();
    }

    Source &s;
    int m_lastAttributeCount = 0;
    QByteArray m_scratch;
    TByteInterner m_interner;
};

} // namespace markup_detail
