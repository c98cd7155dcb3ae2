#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

// An organisation chart: boxes with a post and a person (or a note) in a
// tree, drawn in one of a few layouts. Put into a document as a PNG picture
// that carries the chart's data in a text chunk, so that the picture can be
// opened again for editing; other programs show and print it as the picture.
struct TOrgChartBox
{
    QString post;   // 职务或部门: "项目经理"
    QString person; // 姓名或说明: "张三（一级建造师）"; may be empty
    std::vector<TOrgChartBox> children;
};

class TOrgChart
{
public:
    enum Layout {
        Tree = 0,    // levels side by side, each below its parent
        Hanging = 1, // the last level listed one under another below its parent
    };

    QString caption; // drawn above the chart when not empty
    TOrgChartBox root;
    int layout = Tree;

    // A project organisation as bids usually show it, to start from.
    static TOrgChart Sample();

    QByteArray toJson() const;
    // Null for anything that is not a chart's data.
    static std::optional<TOrgChart> fromJson(const QByteArray &json);

    // The chart drawn at `scale` (1 = 96 dots per inch), with its data in the
    // image's text (key ImageKey) and a resolution that makes it at most
    // `maxWidthCm` wide on paper.
    QImage render(double scale = 2.0, double maxWidthCm = 15.5) const;
    // The chart a picture carries, if any.
    static std::optional<TOrgChart> fromImage(const QImage &image);
    // The picture as PNG bytes, with the data chunk.
    QByteArray png() const;

    static constexpr const char *ImageKey = "TendrixOrgChart";
    // Boxes of the whole chart (for the editor's checks).
    int boxCount() const;
};
