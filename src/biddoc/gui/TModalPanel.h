#pragma once

#include <QStringList>
#include <QWidget>

// The preview of a cover template: the cover's lines drawn centred in 宋体
// at the template's places. Setting the type or a text repaints it.
class TModalPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TModalPanel(QWidget *parent = nullptr);

    enum Text { ProjectName1, ProjectName2, BidName, Scope, Company, Date, TextCount };
    int ModalType() const { return m_type; }
    void SetModalType(int type);
    QString TextOf(Text which) const { return m_texts.value(which); }
    void SetText(Text which, const QString &text);

    // A line as drawn: the text, its size in points and its top in pixels.
    struct Line
    {
        QString text;
        int size;
        int top;
    };
    QList<Line> Lines() const;
    QSize sizeHint() const override { return {260, 190}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_type = 1;
    QStringList m_texts = QStringList(TextCount, QString());
};
