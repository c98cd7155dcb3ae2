#pragma once

#include "CheckTypes.h"

#include <memory>
#include <vector>

// One check of a bid: reads the input, adds its findings.
class TBidCheck
{
public:
    virtual ~TBidCheck() = default;
    virtual QString Name() const = 0;
    virtual void Run(const TCheckInput &input, QList<TCheckFinding> &findings) const = 0;
};

// Names of other projects, their owners and companies left in this project's text.
class TLeftoverNamesCheck final : public TBidCheck
{
public:
    QString Name() const override { return QStringLiteral(u"遗留名称"); }
    void Run(const TCheckInput &input, QList<TCheckFinding> &findings) const override;
    // The names a text gives after labels such as "招标人：" or "项目名称：".
    static QStringList LabelledNames(const QString &text);
};

// Amounts in capitals that do not agree with the figures beside them, or do not parse.
class TAmountCheck final : public TBidCheck
{
public:
    QString Name() const override { return QStringLiteral(u"金额大小写"); }
    void Run(const TCheckInput &input, QList<TCheckFinding> &findings) const override;
};

// Blanks and placeholders never filled in; empty cells of filled tables; headings with nothing under them.
class TBlankCheck final : public TBidCheck
{
public:
    QString Name() const override { return QStringLiteral(u"空白与占位"); }
    void Run(const TCheckInput &input, QList<TCheckFinding> &findings) const override;
};

// Dates that cannot exist, signing dates after the closing date, one date written two ways.
class TDateCheck final : public TBidCheck
{
public:
    QString Name() const override { return QStringLiteral(u"日期"); }
    void Run(const TCheckInput &input, QList<TCheckFinding> &findings) const override;
    // The closing date named in the project's records ("投标截止时间：2026年5月20日").
    static QDate ClosingDate(const QStringList &texts);
};

// The generated bid: contents against headings, page numbering, properties, comments and tracked changes.
class TDocumentCheck final : public TBidCheck
{
public:
    QString Name() const override { return QStringLiteral(u"标书文档"); }
    void Run(const TCheckInput &input, QList<TCheckFinding> &findings) const override;
};

// Paragraphs copied almost word for word from other projects.
class TSimilarityCheck final : public TBidCheck
{
public:
    QString Name() const override { return QStringLiteral(u"雷同段落"); }
    void Run(const TCheckInput &input, QList<TCheckFinding> &findings) const override;
    // Paragraphs shorter than this (counted without blanks and punctuation) are not compared.
    static constexpr int MinLength = 30;
};

// File nodes not marked finished, and file nodes without their file.
class TUnfinishedCheck final : public TBidCheck
{
public:
    QString Name() const override { return QStringLiteral(u"未完成"); }
    void Run(const TCheckInput &input, QList<TCheckFinding> &findings) const override;
};

// Every check, in the order their findings are listed.
std::vector<std::unique_ptr<TBidCheck>> AllChecks();

// Shared by the checks: a finding at a piece of a node's paragraph, with its context.
TCheckFinding FindingAt(const TBidCheck &check, TCheckSeverity severity, const TCheckNode &node, int paragraph,
                        int offset, int length, const QString &detail);
// Text without blanks and punctuation (for comparing).
QString Normalised(const QString &text);
