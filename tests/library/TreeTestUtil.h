/*
 * Helpers for tree tests that let a test write a tree as text and read it back the same way.
 * BuildTree turns the text form into nodes of a TBidSingleTree, and Describe prints a tree's model
 * in that same form, so whole trees can be compared as strings. Find and Captions turn captions
 * into nodes and nodes into captions. TModelWatch keeps a QAbstractItemModelTester on a model for
 * as long as it lives and turns the tester's warnings into test failures.
 */
#pragma once

#include "library/TBidNode.h"
#include "library/TBidSingleTree.h"
#include "library/TBidTreeModel.h"

#include <QAbstractItemModelTester>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Trees written as text: siblings separated by blanks, children in
// parentheses: "A(B C(D)) E".
inline void BuildTree(TBidSingleTree &tree, const QString &shape)
{
    // The stack starts with null so top-level words go in as roots. Each "(" pushes the node added
    // last, and each ")" pops it. For "A(B C(D)) E": A goes under null, B and C under A, D under
    // C, then two pops return to null for E.
    std::vector<TBidNode *> parents{nullptr};
    TBidNode *last = nullptr;
    QString word;
    auto flush = [&] {
        if (!word.isEmpty()) {
            last = tree.AppendNode(parents.back(), word);
            word.clear();
        }
    };
    for (const QChar c : shape) {
        if (c == u'(') {
            flush();
            parents.push_back(last);
        } else if (c == u')') {
            flush();
            parents.pop_back();
        } else if (c == u' ') {
            flush();
        } else {
            word += c;
        }
    }
    // Appends a last word that has no separator after it.
    flush();
}

inline QString DescribeChildren(const TBidTreeModel &model, const TBidNode *parent)
{
    QStringList parts;
    // Parentheses are added only for nodes with children, so the output uses the same form
    // BuildTree reads.
    for (int i = 0; i < model.ChildCount(parent); ++i) {
        const TBidNode *n = model.ChildOf(parent, i);
        QString part = n->Text();
        if (n->HasChildren())
            part += u'(' + DescribeChildren(model, n) + u')';
        parts << part;
    }
    return parts.join(u' ');
}

inline QString Describe(const TBidSingleTree &tree)
{
    return DescribeChildren(*tree.Model(), nullptr);
}

// The node with caption `text` (first in tree order), or null.
inline TBidNode *Find(const TBidSingleTree &tree, const QString &text)
{
    const TBidTreeModel &model = *tree.Model();
    // Walks the whole tree in tree order, from the model's first node.
    for (TBidNode *n = model.First(); n; n = n->NextInTreeOrder()) {
        if (n->Text() == text)
            return n;
    }
    return nullptr;
}

inline QStringList Captions(const QList<TBidNode *> &nodes)
{
    QStringList result;
    // A null entry prints as "<null>", so a comparison shows where it sits.
    for (const TBidNode *n : nodes)
        result << (n ? n->Text() : QStringLiteral(u"<null>"));
    return result;
}

// Watches a model with QAbstractItemModelTester for the life of a test and
// fails the test on any of the tester's complaints.
class TModelWatch
{
public:
    explicit TModelWatch(QAbstractItemModel *model)
    {
        // The failure list is static and shared, so each watch clears it first. The handler goes
        // in before the tester exists, so the tester's first checks of the model are caught too.
        s_failures.clear();
        m_previous = qInstallMessageHandler(&TModelWatch::Handler);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~TModelWatch()
    {
        // The tester is destroyed while Handler is still installed. Collected failures are
        // reported only after the previous handler is back.
        m_tester.reset();
        qInstallMessageHandler(m_previous);
        for (const QString &f : s_failures)
            ADD_FAILURE() << "model tester: " << f.toStdString();
    }

private:
    static void Handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Debug and info messages are ignored. Anything more severe is collected and is not passed
        // on to the previous handler.
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_failures << message;
    }
    static inline QStringList s_failures;
    QtMessageHandler m_previous = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};
