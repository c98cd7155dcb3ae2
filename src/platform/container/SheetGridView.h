#pragma once

#include <QHash>
#include <QImage>
#include <QTableView>

class TSheetWorksheet;

// The grid of a worksheet, with the sheet's pictures drawn where their
// anchors place them.
class TSheetGridView : public QTableView
{
    Q_OBJECT

public:
    explicit TSheetGridView(QWidget *parent = nullptr);
    void setSheet(TSheetWorksheet *sheet);

    // Pixels of a column width in characters, and back.
    static int columnPixels(double width) { return int(width * 7 + 5 + 0.5); }
    static double columnWidthOf(int pixels) { return std::max(0.0, int((pixels - 5) / 7.0 * 100 + 0.5) / 100.0); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint cellPoint(int row, int column) const;
    TSheetWorksheet *m_sheet = nullptr;
    QHash<int, QImage> m_images;
};
