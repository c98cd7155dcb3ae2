#pragma once

#include <QByteArray>

class TStory;

// Writes a story back as its part's XML: the model's blocks and items with
// every kept node copied, runs rebuilt from items that share properties.
class QIODevice;

namespace StoryWriter {

struct TOptions
{
    int *nextDrawingId = nullptr; // renumbers wp:docPr ids so they are unique across the package
};

QByteArray write(TStory &story, const TOptions &options = {});
// Writes the part to `device` as it goes, so that a long story's XML never
// stands in memory whole. A failed write raises TWordError.
void write(TStory &story, QIODevice &device, const TOptions &options = {});

} // namespace StoryWriter
