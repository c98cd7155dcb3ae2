#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// The vertical splitter between the library area and the editor: dragging
// it changes the width of the control on its left; a left double-click
// raises OnBidDblClick (the main window then shows or hides the library
// area) and is not processed further. It stays in place when the control
// is hidden, so that a double-click can bring the control back.
class TBidSplitter : public QWidget
{
    Q_OBJECT

public:
    explicit TBidSplitter(QWidget *parent = nullptr);

    // The control whose width the splitter sets.
    void SetControl(QWidget *control) { m_control = control; }
    QWidget *Control() const { return m_control.data(); }
    void SetMinimumControlWidth(int width) { m_minimum = width; }

    std::function<void()> OnBidDblClick;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_control;
    int m_minimum = 120;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressWidth = 0;
};
