#pragma once

#include <QByteArray>

class TStory;
class TNodeStore;

// Reads a story part (w:document, w:hdr, w:ftr) into the model. The parsed
// XML stays in the node store; the model keeps handles to its nodes.
namespace StoryReader {

void read(TStory &story, const QByteArray &xml, TNodeStore &store);

} // namespace StoryReader
