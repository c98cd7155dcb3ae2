#pragma once

#include <QWidget>

// The start picture shown while the program starts: borderless, 371 × 276,
// centred on the screen.
class TBidStartForm : public QWidget
{
    Q_OBJECT
public:
    explicit TBidStartForm(QWidget *parent = nullptr);
    void ShowNow();

protected:
    void paintEvent(QPaintEvent *event) override;
};
