#pragma once

#include "pricing/PriceSpread.h"

#include <QWidget>

#include <optional>

// The spread of the best price drawn as a histogram: bars of the simulated
// prices, the mean and the 5th and 95th percentiles as lines with their
// values, and the price the user typed, when there is one.
class TPriceHistogram : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Bins = 30;

    explicit TPriceHistogram(QWidget *parent = nullptr);

    void SetSpread(Pricing::TPriceSpread spread);
    const Pricing::TPriceSpread &Spread() const { return m_spread; }
    void Clear();
    void SetMarkedPrice(std::optional<double> price);
    std::optional<double> MarkedPrice() const { return m_marked; }

    // The chart as a picture of its current size.
    QImage Picture();

    QSize sizeHint() const override { return {640, 220}; }
    QSize minimumSizeHint() const override { return {320, 160}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Pricing::TPriceSpread m_spread;
    std::optional<double> m_marked;
};
