#pragma once

#include "DocModel.h"
#include "OpcPackage.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TStory;

// A copied stretch of a story, kept independent of its document (which may
// be closed before the copy is pasted): the blocks with their own copies of
// every XML node, and what is needed to bring relationships, styles and
// numbering along into another document.
struct TFragment
{
    std::shared_ptr<TNodeStore> store = std::make_shared<TNodeStore>();
    TBlockList blocks;
    bool lastHasMark = false;     // the last paragraph was copied with its mark
    bool throughStoryEnd = false; // the copy ends with the story's last mark
    pugi::xml_node finalSectPr;   // main story copied through its end: the last section's properties
    quint64 sourceSerial = 0;
    QString sourcePart;
    TOpcPackage sourcePackage;    // parts share their bytes with the source (implicitly shared)
    QByteArray sourceStyles;
    QByteArray sourceNumbering;
};

namespace Fragment {

std::shared_ptr<TFragment> copy(TStory &story, int a, int b);
// Pastes at `pos`; returns the number of positions added.
int paste(TStory &story, int pos, const TFragment &fragment);

} // namespace Fragment
