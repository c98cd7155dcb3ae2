/*
 * Parses into a fresh "Document" root and turns a thrown TBidError into the returned message, so
 * tests compare outcomes without try blocks. ok() is true exactly when Parse returned normally.
 */
#pragma once

#include "platform/core/BidError.h"
#include "platform/markup/TTagNode.h"
#include "platform/markup/TXMLTagStringReader.h"

#include <memory>
#include <variant>

// The outcome of parsing: the "Document" root, or the reader's message.
struct TParseResult
{
    std::unique_ptr<TTagNode> root;
    QString error;
    bool ok() const { return root != nullptr; }
};

inline TParseResult ParseWith(TXMLTagReader &reader)
{
    auto root = std::make_unique<TTagNode>(QByteArray("Document"));
    try {
        reader.Parse(*root);
    } catch (const TBidError &e) {
        return {nullptr, e.message()};
    }
    return {std::move(root), QString()};
}

inline TParseResult ParseText(const QByteArray &text)
{
    TXMLTagStringReader reader(text);
    return ParseWith(reader);
}

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
